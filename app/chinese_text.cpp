#include "chinese_text.h"

namespace {

// Texts from the serial layer are in the system's 8-bit encoding.
QString FromSystem(const std::string& text)
{
    return QString::fromLocal8Bit(text.c_str());
}

// The system's own words in full-width parentheses, or nothing when there are none.
QString InParentheses(const std::string& detail)
{
    return detail.empty() ? QString() : QStringLiteral("（%1）").arg(FromSystem(detail));
}

}  // namespace

QString ChineseText(const SerialProblem& p)
{
    const QString line = p.line.empty() ? QStringLiteral("串口") : FromSystem(p.line);
    const QString detail = InParentheses(p.detail);
    const QString value = QString::number(p.value);
    switch (p.fault) {
    case SerialFault::None:
        return {};
    case SerialFault::NoSuchDevice:
        return line + QStringLiteral("：找不到设备");
    case SerialFault::PermissionDenied:
#ifdef __linux__
        return line + QStringLiteral("：无权限（请将用户加入 dialout 组）");
#else
        return line + QStringLiteral("：无权限");
#endif
    case SerialFault::Busy:
        return line + QStringLiteral("：端口被其他程序占用");
    case SerialFault::NotSerial:
        return line + QStringLiteral("：不是串口，或不支持所需的串口参数");
    case SerialFault::CannotOpen:
        return line + QStringLiteral("：无法打开") + detail;
    case SerialFault::BadLineAddress:
        return line + QStringLiteral("：不是设备路径，也不是可识别的线路地址") + detail;
    case SerialFault::ConnectionRefused:
        return line + QStringLiteral("：连接被拒绝");
    case SerialFault::HostNotFound:
        return line + QStringLiteral("：找不到主机");
    case SerialFault::NoAnswer:
        return line + QStringLiteral("：%1 秒内无应答").arg(value);
    case SerialFault::SettingsRefused:
        // detail, when given, is the settings text that was refused.
        return line + QStringLiteral("：服务器不允许设置串口参数")
            + (p.detail.empty() ? QString() : QStringLiteral("“%1”").arg(FromSystem(p.detail)));
    case SerialFault::NotOpen:
        return QStringLiteral("发送失败：串口未打开");
    case SerialFault::DeviceRemoved:
        return line + QStringLiteral(" 发送失败：设备已移除或无响应") + detail;
    case SerialFault::NotTaken:
        return line + QStringLiteral(" 发送失败：设备不接收数据（%1 毫秒内未送出）").arg(value);
    case SerialFault::WriteFailed:
        return line + QStringLiteral(" 发送失败") + detail;
    case SerialFault::ConnectionClosed:
        return line + QStringLiteral(" 发送失败：对方已关闭连接");
    case SerialFault::PortUnreachable:
        return line + QStringLiteral(" 发送失败：对方回应端口不可达");
    case SerialFault::NotViscaMessages:
        return QStringLiteral("无法向 %1 发送：此线路只传送 VISCA 消息（8x … FF），未发送任何数据").arg(line);
    case SerialFault::BadLineSettings:
        // `why` is English prose, so the wording names the form instead.
        return QStringLiteral("串口参数“%1”无法使用：应为 波特率,校验位,数据位,停止位，例如“9600,n,8,1”")
            .arg(FromSystem(p.detail));
    case SerialFault::SettingsNotAccepted:
        // Here `why` is the system's own text.
        return QStringLiteral("%1 不接受串口参数“%2”").arg(line, FromSystem(p.detail)) + InParentheses(p.why);
    case SerialFault::BadPortNumber:
        return QStringLiteral("端口号 %1 不存在：端口编号为 1 至 255").arg(value);
    case SerialFault::BadOutBufferCount:
        return QStringLiteral("发送缓冲区只能清空（计数 0），不能设为 %1").arg(value);
    }
    return QString::fromStdString(EnglishText(p));
}
