// The other half.
#pragma once
#include "first.h"
