#include "host_lookup.h"

#include "comm_line.h"

#include <QHostInfo>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Shared with the lookup thread, which may outlive the open that gave up waiting for it.
struct Pending {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    QList<QHostAddress> addresses;
};

} // namespace

HostLookup LookUpHost(const LineAddress& address, const QDeadlineTimer& deadline)
{
    HostLookup result;
    const QString host = QString::fromStdString(address.host);
    QHostAddress literal;
    if (literal.setAddress(host)) {
        result.addresses.push_back(literal);
        return result;
    }

    auto pending = std::make_shared<Pending>();
    std::thread([pending, host] {
        const QList<QHostAddress> found = QHostInfo::fromName(host).addresses();
        const std::lock_guard lock(pending->mutex);
        pending->addresses = found;
        pending->finished = true;
        pending->done.notify_all();
    }).detach();

    std::unique_lock lock(pending->mutex);
    const auto left = std::chrono::milliseconds(deadline.remainingTime());
    if (!pending->done.wait_for(lock, left, [&] { return pending->finished; })) {
        result.problem = {SerialFault::NoAnswer, address.value, {}, kOpenTimeoutMs / 1000, {}};
        return result;
    }
    result.addresses = pending->addresses;
    if (result.addresses.isEmpty())
        result.problem = {SerialFault::HostNotFound, address.value, {}, 0, {}};
    return result;
}
