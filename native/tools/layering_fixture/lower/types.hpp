#pragma once

#include "generated/table.hpp"
