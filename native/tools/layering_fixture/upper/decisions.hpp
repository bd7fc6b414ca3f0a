#pragma once

#include "lower/types.hpp"
