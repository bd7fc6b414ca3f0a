#pragma once

#include <vector>

#include "lower/types.hpp"
#include "middle/helpers.hpp"
