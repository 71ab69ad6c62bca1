// The camera report a --report run makes (report/camera_report.h): every step that stands for
// an inquiry or a command gives its entry, in the run's order; what the camera is comes from
// its answer to the version inquiry. The file is written whole when the run ends, unless the
// probe was cut short.

#include "run_writer.h"

#include "exit_status.h"
#include "report_making.h"

namespace send {

namespace {

class CameraReportWriter : public RunWriter {
public:
    CameraReportWriter(std::string path, report::CameraReport report) : m_path(std::move(path)), m_report(std::move(report)) {}

    bool Step(const send::Step&, const StepReport& r) override
    {
        if (r.inquiry)
            m_report.inquiries.push_back(*r.inquiry);
        if (r.command)
            m_report.commands.push_back(*r.command);
        return true;
    }

    bool End(const RunEnd& end) override
    {
        // A probe cut short (the line lost, the output gone, a signal) is no report of the
        // camera: the file is left as it was.
        if (end.status == kLineFailed || end.status == kOutputFailed || end.status >= 128)
            return true;
        for (const report::InquiryResult& i : m_report.inquiries)
            if (i.reply)
                if (const auto camera = report::CameraOfVersionReply(*i.reply))
                    m_report.camera = *camera;
        return report::WriteCameraReport(m_report, m_path, m_problem);
    }

    std::string Problem() const override { return m_problem; }

private:
    std::string m_path;
    report::CameraReport m_report;
    std::string m_problem;
};

} // namespace

std::unique_ptr<RunWriter> MakeCameraReportWriter(const std::string& path, report::CameraReport report, std::string& error)
{
    if (!CanWriteFile(path, "camera report", error))
        return nullptr;
    return std::make_unique<CameraReportWriter>(path, std::move(report));
}

} // namespace send
