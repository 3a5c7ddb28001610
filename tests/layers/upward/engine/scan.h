// Reaches up into the front end.
#pragma once
#include "frontend/options.h"
