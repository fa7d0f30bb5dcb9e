// The buffered streams: BufReader, BufWriter and LineWriter.
#pragma once

#include "vela/std/io/buffered/bufreader.h"
#include "vela/std/io/buffered/bufwriter.h"
#include "vela/std/io/buffered/linewriter.h"
#include "vela/std/io/buffered/linewritershim.h"
