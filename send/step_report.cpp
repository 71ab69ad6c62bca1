#include "step_report.h"

namespace send {

const char* OutcomeName(Outcome o)
{
    switch (o) {
    case Outcome::CarriedOut: return "carried out";
    case Outcome::NoAnswerExpected: return "no answer expected";
    case Outcome::DeviceError: return "error";
    case Outcome::NoAnswer: return "no answer";
    case Outcome::Waited: return "waited";
    case Outcome::LineLost: return "line lost";
    case Outcome::NotSent: return "not sent";
    case Outcome::Interrupted: return "interrupted";
    case Outcome::NotAsExpected: return "not as expected";
    }
    return "";
}

} // namespace send
