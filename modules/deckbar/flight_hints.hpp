// Hint elements of the flight phases in the GREEN and RED hint slots, in element-list order.
// X(callback, x, y, style): callback is a FLOAT64(ELEMENT_STRING *) defined in the flight files.
#pragma once

#define DECKBAR_FLIGHT_HINTS(X)
