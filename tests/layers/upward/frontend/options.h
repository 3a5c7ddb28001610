// The front end, which may include the engine.
#pragma once
#include "../engine/scan.h"
