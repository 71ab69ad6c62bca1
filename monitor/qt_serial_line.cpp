#include "qt_serial_line.h"

#include <QSerialPort>

#include <cstdio>

namespace monitor {

int RunQtSerialMonitor(const MonitorOptions& options, MonitorSession& session, const std::atomic<bool>& stop)
{
    QSerialPort port(QString::fromLocal8Bit(options.device.c_str()));
    port.setBaudRate(options.baud);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    if (!port.open(options.answer ? QIODevice::ReadWrite : QIODevice::ReadOnly)) {
        std::fprintf(stderr, "brenlo-monitor: cannot open %s: %s\n", options.device.c_str(),
                     port.errorString().toLocal8Bit().constData());
        return 1;
    }
    std::fprintf(stderr, "brenlo-monitor: reading %s at %d 8N1\n", options.device.c_str(), options.baud);
    // Short waits, so that Ctrl-C (which only sets `stop`) ends the loop promptly.
    constexpr int kPollMs = 50;
    while (!stop.load() && session.OutputOk()) {
        const int idle = session.IdleWaitMs();
        const int wait = idle < 0 || idle > kPollMs ? kPollMs : idle;
        if (port.bytesAvailable() > 0 || port.waitForReadyRead(wait)) {
            const QByteArray data = port.readAll();
            session.OnBytes({reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())});
        } else if (port.error() == QSerialPort::TimeoutError) {
            port.clearError();
            session.OnQuiet();
        } else if (port.error() != QSerialPort::NoError) {
            std::fprintf(stderr, "brenlo-monitor: reading %s failed: %s\n", options.device.c_str(),
                         port.errorString().toLocal8Bit().constData());
            session.Finish();
            return 3;
        } else {
            session.OnQuiet();
        }
        for (const DueAnswer& answer : session.TakeDueAnswers()) {
            port.write(reinterpret_cast<const char*>(answer.bytes.data()), static_cast<qint64>(answer.bytes.size()));
            if (!port.waitForBytesWritten(500))
                std::fprintf(stderr, "brenlo-monitor: an answer could not be written: %s\n",
                             port.errorString().toLocal8Bit().constData());
        }
    }
    session.Finish();
    return 0;
}

} // namespace monitor
