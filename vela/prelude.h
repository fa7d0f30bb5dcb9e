// The vocabulary every part of the library speaks, under short names in namespace vela.
#pragma once

#include "vela/alloc/boxed/any_box.h"
#include "vela/alloc/boxed/box.h"
#include "vela/alloc/boxed/box_fn.h"
#include "vela/alloc/string/string.h"
#include "vela/alloc/sync/arc.h"
#include "vela/alloc/vec/vec.h"
#include "vela/core/ops/function.h"
#include "vela/core/option/option.h"
#include "vela/core/result/result.h"
#include "vela/core/tuple/tuple.h"
#include "vela/slice.h"
#include "vela/str.h"
#include "vela/types.h"
