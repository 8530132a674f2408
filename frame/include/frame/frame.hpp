// Everything a module uses from the gauge frame.
#pragma once

#include "frame/aircraft_panels.hpp"
#include "frame/briefing.hpp"
#include "frame/crew_phase.hpp"
#include "frame/elements.hpp"
#include "frame/gauge.h"
#include "frame/host_ops.hpp"
#include "frame/key_events.hpp"
#include "frame/module.hpp"
#include "frame/mouse_areas.hpp"
#include "frame/numbers.hpp"
#include "frame/service.hpp"
#include "frame/shared_vars.hpp"
#include "frame/sound.hpp"
#include "frame/tables.hpp"
#include "frame/text.hpp"
#include "frame/tick_sequence.hpp"
