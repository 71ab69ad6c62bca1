#include "camera_report.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <cctype>

namespace report {

namespace {

struct Word {
    std::uint8_t code;
    const char* word;   // what Brenlo writes
    const char* other;  // what a report may say instead, or null
};
constexpr Word kWords[] = {
    {0x01, "message length error", "length error"},
    {0x02, "syntax error", nullptr},
    {0x03, "buffer full", "command buffer full"},
    {0x04, "cancelled", "command cancelled"},
    {0x05, "no socket", nullptr},
    {0x41, "not executable", "command not executable"},
};

bool SameNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The bytes of a hex field: pairs of hex digits, with or without blanks between them.
std::optional<CommandFrame> HexField(const QString& text)
{
    const std::string s = text.toStdString();
    std::size_t digits = 0;
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == ' ') {
            if (digits % 2 != 0)
                return std::nullopt;
            digits = 0;
        } else if (HexDigitValue(s[i]) < 16) {
            ++digits;
        } else {
            return std::nullopt;
        }
    }
    CommandFrame bytes;
    HexTextToBytes(s, bytes);
    if (bytes.empty())
        return std::nullopt;
    return bytes;
}

// A 16-bit value in hex: "0001", "0x0001", "00 01".
std::optional<std::uint16_t> Hex16(QString text)
{
    text = text.trimmed();
    if (text.startsWith("0x", Qt::CaseInsensitive))
        text = text.mid(2);
    text.remove(' ');
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    if (!ok || text.isEmpty() || text.size() > 4)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

QString Hex16Text(std::uint16_t value)
{
    return QString::number(value, 16).toUpper().rightJustified(4, '0');
}

QString Text(const CommandFrame& bytes) { return QString::fromStdString(BytesToHexText(bytes)); }

// Where a JSON parse stopped, as a reader counts: line and column from 1.
std::string Where(std::string_view json, int offset)
{
    int line = 1, column = 1;
    for (int i = 0; i < offset && i < static_cast<int>(json.size()); ++i) {
        if (json[static_cast<std::size_t>(i)] == '\n')
            ++line, column = 1;
        else
            ++column;
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

class Reader {
public:
    explicit Reader(std::string& error) : m_error(error) {}

    bool Fail(const std::string& why)
    {
        m_error = why;
        return false;
    }

    // A string member, or empty when absent; false when it is there and no string.
    bool String(const QJsonObject& o, const char* name, const std::string& where, std::string& out)
    {
        const QJsonValue v = o.value(name);
        if (v.isUndefined() || v.isNull())
            return true;
        if (!v.isString())
            return Fail(where + "\"" + name + "\" is no text");
        out = v.toString().toStdString();
        return true;
    }

    bool Hex(const QJsonObject& o, const char* name, const std::string& where, std::optional<CommandFrame>& out, bool needed)
    {
        const QJsonValue v = o.value(name);
        if (v.isUndefined() || v.isNull()) {
            if (needed)
                return Fail(where + "no \"" + name + "\"");
            return true;
        }
        out = v.isString() ? HexField(v.toString()) : std::nullopt;
        if (!out)
            return Fail(where + "\"" + name + "\" " + Shown(v) + " is no hex");
        return true;
    }

    bool Camera(const QJsonObject& o, report::Camera& camera)
    {
        const std::pair<const char*, std::optional<std::uint16_t>*> ids[] = {
            {"vendor_id", &camera.vendorId}, {"model_id", &camera.modelId}, {"rom_version", &camera.romVersion}};
        for (const auto& [name, field] : ids) {
            const QJsonValue v = o.value(name);
            if (v.isUndefined() || v.isNull())
                continue;
            *field = v.isString() ? Hex16(v.toString()) : std::nullopt;
            if (!*field)
                return Fail(std::string("camera: \"") + name + "\" " + Shown(v) + " is no hex number of 4 digits");
        }
        return String(o, "vendor_name", "camera: ", camera.vendorName) && String(o, "model_name", "camera: ", camera.modelName);
    }

    bool Inquiries(const QJsonArray& a, std::vector<InquiryResult>& out)
    {
        for (int i = 0; i < a.size(); ++i) {
            const std::string where = "inquiries[" + std::to_string(i) + "]: ";
            if (!a[i].isObject())
                return Fail(where + "no object");
            const QJsonObject o = a[i].toObject();
            InquiryResult r;
            std::optional<CommandFrame> inquiry;
            if (!Hex(o, "inquiry", where, inquiry, true) || !Hex(o, "reply", where, r.reply, false)
                || !String(o, "error", where, r.error))
                return false;
            r.inquiry = *inquiry;
            if (r.reply && !r.error.empty())
                return Fail(where + "both a \"reply\" and an \"error\"");
            if (!r.reply && r.error.empty())
                return Fail(where + "neither a \"reply\" nor an \"error\"");
            r.masked = o.value("masked").toBool(false);
            out.push_back(std::move(r));
        }
        return true;
    }

    bool Commands(const QJsonArray& a, std::vector<CommandResult>& out)
    {
        for (int i = 0; i < a.size(); ++i) {
            const std::string where = "commands[" + std::to_string(i) + "]: ";
            if (!a[i].isObject())
                return Fail(where + "no object");
            const QJsonObject o = a[i].toObject();
            CommandResult r;
            std::optional<CommandFrame> command;
            if (!Hex(o, "command", where, command, true) || !String(o, "key", where, r.key)
                || !String(o, "result", where, r.result))
                return false;
            if (r.result.empty())
                return Fail(where + "no \"result\"");
            r.command = *command;
            out.push_back(std::move(r));
        }
        return true;
    }

    // A value as the message shows it: a text in quotes, anything else as JSON.
    static std::string Shown(const QJsonValue& v)
    {
        if (v.isString())
            return "'" + v.toString().toStdString() + "'";
        if (v.isDouble())
            return QString::number(v.toDouble()).toStdString();
        if (v.isBool())
            return v.toBool() ? "true" : "false";
        return v.isArray() ? "(a list)" : "(an object)";
    }

private:
    std::string& m_error;
};

} // namespace

std::optional<CameraReport> ParseCameraReport(std::string_view json, std::string& error)
{
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())), &parse);
    if (parse.error != QJsonParseError::NoError) {
        error = "no JSON: " + parse.errorString().toStdString() + " at " + Where(json, parse.offset);
        return std::nullopt;
    }
    if (!doc.isObject()) {
        error = "no camera report: not a JSON object";
        return std::nullopt;
    }
    const QJsonObject o = doc.object();
    Reader read(error);
    CameraReport r;
    const QJsonValue marker = o.value("report");
    if (!marker.isString()) {
        error = marker.isUndefined() ? "no camera report: it has no \"report\" field"
                                     : "no camera report: its \"report\" is " + Reader::Shown(marker);
        return std::nullopt;
    }
    r.marker = marker.toString().toStdString();
    if (r.marker != kPublicMarker && r.marker != kBrenloMarker) {
        error = "no camera report: its \"report\" is '" + r.marker + "', not '" + kPublicMarker + "' or '" + kBrenloMarker + "'";
        return std::nullopt;
    }
    const QJsonValue format = o.value("format");
    if (!format.isDouble() || format.toDouble() != kFormat) {
        error = format.isUndefined() ? std::string("no camera report: it has no \"format\" field")
                                     : "of format " + Reader::Shown(format) + ": Brenlo reads format 1";
        return std::nullopt;
    }
    std::string pluginVersion;
    if (!read.String(o, "program", "", r.program) || !read.String(o, "plugin_version", "", pluginVersion)
        || !read.String(o, "os", "", r.os) || !read.String(o, "type", "", r.type) || !read.String(o, "protocol", "", r.protocol))
        return std::nullopt;
    if (r.program.empty())
        r.program = pluginVersion;
    if (r.protocol.empty())
        r.protocol = "visca";
    if (r.protocol != "visca" && r.protocol != "pelco-d") {
        error = "of protocol '" + r.protocol + "': Brenlo reads visca and pelco-d";
        return std::nullopt;
    }
    const QJsonValue camera = o.value("camera");
    if (!camera.isUndefined() && !camera.isObject()) {
        error = "\"camera\" is no object";
        return std::nullopt;
    }
    if (camera.isObject() && !read.Camera(camera.toObject(), r.camera))
        return std::nullopt;
    for (const auto& [name, isInquiries] : {std::pair{"inquiries", true}, {"commands", false}}) {
        const QJsonValue list = o.value(name);
        if (list.isUndefined())
            continue;
        if (!list.isArray()) {
            error = std::string("\"") + name + "\" is no list";
            return std::nullopt;
        }
        if (isInquiries ? !read.Inquiries(list.toArray(), r.inquiries) : !read.Commands(list.toArray(), r.commands))
            return std::nullopt;
    }
    return r;
}

std::optional<CameraReport> ReadCameraReport(const std::string& path, std::string& error)
{
    const QString name = QString::fromStdString(path);
    QFile file(name);
    if (QFileInfo(name).isDir()) {
        error = "cannot read the camera report " + path + ": it is a folder";
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot read the camera report " + path + ": " + file.errorString().toStdString();
        return std::nullopt;
    }
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = "cannot read the camera report " + path + ": " + file.errorString().toStdString();
        return std::nullopt;
    }
    std::string why;
    auto report = ParseCameraReport(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), why);
    if (!report)
        error = "the camera report " + path + " is " + (why.rfind("no ", 0) == 0 || why.rfind("of ", 0) == 0 ? why : "damaged: " + why);
    return report;
}

std::string CameraReportJson(const CameraReport& r)
{
    QJsonObject o;
    o["report"] = QString::fromStdString(r.marker);
    o["format"] = r.format;
    if (!r.program.empty())
        o[r.marker == kPublicMarker ? "plugin_version" : "program"] = QString::fromStdString(r.program);
    if (!r.os.empty())
        o["os"] = QString::fromStdString(r.os);
    if (!r.type.empty())
        o["type"] = QString::fromStdString(r.type);
    o["protocol"] = QString::fromStdString(r.protocol);
    QJsonObject camera;
    if (r.camera.vendorId)
        camera["vendor_id"] = Hex16Text(*r.camera.vendorId);
    if (r.camera.modelId)
        camera["model_id"] = Hex16Text(*r.camera.modelId);
    if (r.camera.romVersion)
        camera["rom_version"] = Hex16Text(*r.camera.romVersion);
    if (!r.camera.vendorName.empty())
        camera["vendor_name"] = QString::fromStdString(r.camera.vendorName);
    if (!r.camera.modelName.empty())
        camera["model_name"] = QString::fromStdString(r.camera.modelName);
    o["camera"] = camera;
    QJsonArray inquiries;
    for (const InquiryResult& i : r.inquiries) {
        QJsonObject e;
        e["inquiry"] = Text(i.inquiry);
        if (i.reply)
            e["reply"] = Text(*i.reply);
        else
            e["error"] = QString::fromStdString(i.error);
        if (i.masked)
            e["masked"] = true;
        inquiries.append(e);
    }
    o["inquiries"] = inquiries;
    QJsonArray commands;
    for (const CommandResult& c : r.commands)
        commands.append(QJsonObject{{"key", QString::fromStdString(c.key)},
                                    {"command", Text(c.command)},
                                    {"result", QString::fromStdString(c.result)}});
    o["commands"] = commands;
    return QJsonDocument(o).toJson(QJsonDocument::Indented).toStdString();
}

bool WriteCameraReport(const CameraReport& report, const std::string& path, std::string& error)
{
    QSaveFile file(QString::fromStdString(path));
    const std::string text = CameraReportJson(report);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())
        || !file.commit()) {
        error = "cannot write the camera report " + path + ": " + file.errorString().toStdString();
        return false;
    }
    return true;
}

std::string ErrorWord(std::uint8_t code)
{
    for (const Word& w : kWords)
        if (w.code == code)
            return w.word;
    return "error " + BytesToHexText({&code, 1});
}

std::optional<std::uint8_t> ErrorCode(std::string_view word)
{
    for (const Word& w : kWords)
        if (SameNoCase(word, w.word) || (w.other && SameNoCase(word, w.other)))
            return w.code;
    if (word.size() == 8 && SameNoCase(word.substr(0, 6), "error ")) {
        const int hi = HexDigitValue(word[6]), lo = HexDigitValue(word[7]);
        if (hi < 16 && lo < 16)
            return static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return std::nullopt;
}

} // namespace report
