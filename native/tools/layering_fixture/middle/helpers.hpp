#pragma once

#include "lower/types.hpp"
#include "upper/decisions.hpp"
