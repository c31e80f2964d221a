// What a programming run takes and where it stands: shared with the windowed updater, in
// ui-common/.
#pragma once

#include "run/RunSchedule.h"
