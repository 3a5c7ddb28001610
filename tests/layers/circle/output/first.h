// One half of a circle.
#pragma once
#include "second.h"
