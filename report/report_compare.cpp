#include "report_compare.h"

#include "inquiry_tables.h"
#include "report_making.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace report {

namespace {

// The same frame to any camera: the VISCA address nibble of the first byte aside.
bool SameToAnyCamera(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    if (a.size() != b.size() || a.empty())
        return false;
    const auto header = [](std::uint8_t x) { return (x & 0xF0) == 0x80 ? std::uint8_t{0x81} : x; };
    return header(a[0]) == header(b[0]) && std::equal(a.begin() + 1, a.end(), b.begin() + 1);
}

std::string Hex16(std::uint16_t v)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", v);
    return text;
}

std::string Lower(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Two error words of reports for one error: by their codes where both are known.
bool SameError(const std::string& a, const std::string& b)
{
    const auto ca = ErrorCode(a), cb = ErrorCode(b);
    if (ca && cb)
        return *ca == *cb;
    return Lower(a) == Lower(b);
}

// What one side did with an inquiry: "answered 90 50 02 FF", "refused it (syntax error)",
// "gave no reply".
std::string Said(const InquiryResult& r, const CommandFrame& whole)
{
    if (r.reply)
        return "answered " + BytesToHexText(whole);
    if (Lower(r.error) == kNoReply)
        return "gave no reply";
    return "refused it (" + r.error + ")";
}

std::string Did(const CommandResult& r)
{
    const std::string result = Lower(r.result);
    if (result == kCompleted)
        return "completed";
    if (result == kAckOnly)
        return "acknowledged it and never completed it";
    if (result == kNoReply)
        return "gave no reply";
    return "refused it (" + r.result + ")";
}

// The bytes of a reply that hold its values: between y0 50 and FF in VISCA, the two value
// bytes of a PELCO-D position answer.
std::span<const std::uint8_t> Values(const CommandFrame& whole, bool visca)
{
    if (visca)
        return whole.size() >= 3 ? std::span(whole).subspan(2, whole.size() - 3) : std::span<const std::uint8_t>{};
    return whole.size() == 7 ? std::span(whole).subspan(4, 2) : std::span<const std::uint8_t>{};
}

// The form of a reply's values: which bytes are nibbles (0p), as VISCA gives most numbers.
std::vector<bool> Shape(std::span<const std::uint8_t> values)
{
    std::vector<bool> nibbles;
    for (const std::uint8_t b : values)
        nibbles.push_back(b <= 0x0F);
    return nibbles;
}

} // namespace

std::vector<std::string> CompareCamera(const Camera& unit, const Camera& reference)
{
    std::vector<std::string> out;
    const struct {
        const char* name;
        const std::optional<std::uint16_t>& unit;
        const std::optional<std::uint16_t>& reference;
    } fields[] = {
        {"vendor", unit.vendorId, reference.vendorId},
        {"model", unit.modelId, reference.modelId},
        {"ROM", unit.romVersion, reference.romVersion},
    };
    for (const auto& f : fields) {
        if (!f.reference || f.unit == f.reference)
            continue;
        out.push_back(std::string(f.name) + " " + (f.unit ? Hex16(*f.unit) : "unknown") + ", the reference's "
                      + Hex16(*f.reference));
    }
    return out;
}

const InquiryResult* FindInquiry(const CameraReport& reference, std::span<const std::uint8_t> inquiry)
{
    for (const InquiryResult& i : reference.inquiries)
        if (SameToAnyCamera(i.inquiry, inquiry))
            return &i;
    return nullptr;
}

const CommandResult* FindCommand(const CameraReport& reference, std::string_view key, std::span<const std::uint8_t> command)
{
    for (const CommandResult& c : reference.commands)
        if (!key.empty() && c.key == key)
            return &c;
    for (const CommandResult& c : reference.commands)
        if (SameToAnyCamera(c.command, command))
            return &c;
    return nullptr;
}

std::vector<std::string> CompareInquiry(const InquiryResult& unit, const InquiryResult& reference, bool visca)
{
    const CommandFrame u = unit.reply ? WholeAnswer(*unit.reply, visca) : CommandFrame{};
    const CommandFrame r = reference.reply ? WholeAnswer(*reference.reply, visca) : CommandFrame{};
    if (!unit.reply || !reference.reply) {
        if (!unit.reply && !reference.reply && SameError(unit.error, reference.error))
            return {};
        return {Said(unit, u) + ", the reference " + Said(reference, r)};
    }
    if (u.size() != r.size())
        return {"a reply of " + std::to_string(u.size()) + " bytes (" + BytesToHexText(u) + "), the reference's of "
                + std::to_string(r.size()) + " (" + BytesToHexText(r) + ")"};
    if (unit.masked || reference.masked)
        return {};
    const InquiryRow* row = visca ? FindViscaInquiry(unit.inquiry) : nullptr;
    const bool version = row && row == &ViscaInquiries().front();
    const bool changes = !visca || version || (row && row->changes);
    const auto uv = Values(u, visca), rv = Values(r, visca);
    // Beside the values, the frame itself: the camera's header (address aside) and, in
    // PELCO-D, which position it answers.
    const bool sameFrame = visca ? u.size() >= 2 && u[1] == r[1]
                                 : u.size() == 7 && std::equal(u.begin(), u.begin() + 4, r.begin());
    // VISCA gives most numbers as nibbles: which bytes are is the reply's shape. PELCO-D's
    // values are whole bytes.
    if (!sameFrame || (visca && Shape(uv) != Shape(rv)))
        return {"a reply of another shape: " + BytesToHexText(u) + ", the reference's " + BytesToHexText(r)};
    if (!changes && !std::equal(uv.begin(), uv.end(), rv.begin(), rv.end()))
        return {"another value: " + BytesToHexText(u) + ", the reference's " + BytesToHexText(r)};
    return {};
}

std::vector<std::string> CompareCommand(const CommandResult& unit, const CommandResult& reference)
{
    const std::string u = Lower(unit.result), r = Lower(reference.result);
    const bool same = u == r || (ErrorCode(u) && ErrorCode(r) && SameError(u, r));
    if (same)
        return {};
    return {Did(unit) + ", the reference " + Did(reference)};
}

Unmatched UnmatchedEntries(const CameraReport& unit, const CameraReport& reference)
{
    Unmatched out;
    for (const InquiryResult& i : reference.inquiries)
        if (!FindInquiry(unit, i.inquiry))
            out.inquiries.push_back(&i);
    for (const CommandResult& c : reference.commands)
        if (!FindCommand(unit, c.key, c.command))
            out.commands.push_back(&c);
    return out;
}

} // namespace report
