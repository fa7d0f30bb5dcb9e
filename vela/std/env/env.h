// std::env: arguments, environment variables and the directories of the process.
#pragma once

#include "vela/std/env/args.h"
#include "vela/std/env/paths.h"
#include "vela/std/env/vars.h"
