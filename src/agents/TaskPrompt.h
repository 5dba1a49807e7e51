#pragma once

#include "model/Card.h"

#include <QString>

namespace vantle {

// The first prompt of an agent run on `card`: its title, description and
// context between a fixed opening, a rule about anything that leaves the
// machine, and a closing request for a summary.
QString buildTaskPrompt(const Card& card);

} // namespace vantle
