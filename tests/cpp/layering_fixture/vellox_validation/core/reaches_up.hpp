#pragma once
// A core header that reaches up into the model: the layering test must refuse it.
#include "vellox_validation/model/model.hpp"
