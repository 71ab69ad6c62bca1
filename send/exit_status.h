#pragma once
// The exit statuses of brenlo-send, each with what it tells a test station.

namespace send {

enum ExitStatus {
    kCarriedOut = 0,  // every step carried out, or no answer expected
    kLineFailed = 1,  // the line could not be opened, was lost, or cannot carry a step's frame
    kBadArguments = 2,
    kDeviceError = 3, // the device answered with an error or an exception
    kNoAnswer = 4,    // an answer was expected and none came in time
    kOutputFailed = 5, // the output could not be written (a closed pipe, a full disk)
    kNotAsExpected = 6, // the camera answered but did not do it: an expectation not met, or
                        // a unit that does not answer as its reference does
    // 128 + the signal's number: SIGINT (130) or SIGTERM (143) ended the run
};

} // namespace send
