#pragma once
// The dialog's wording of the serial layer's reasons, in the register of its captions
// ("连接成功！"): "/dev/ttyUSB0：找不到设备", "/dev/ttyUSB0 发送失败：设备已移除或无响应（Input/output
// error）". The device or line name and the system's own words are kept as they came.

#include "serial_error.h"

#include <QString>

// Empty for no problem. A reason this wording does not know yet reads in English.
QString ChineseText(const SerialProblem& problem);
