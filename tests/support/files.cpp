#include "files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

ScratchDir::ScratchDir()
{
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "brenlo-%08x", static_cast<unsigned>(rd()));
        std::error_code ec;
        if (std::filesystem::create_directory(base / name, ec))
            m_path = base / name;
    }
    if (m_path.empty())
        std::abort();
}

ScratchDir::~ScratchDir()
{
    std::error_code ec;
    // Give back write access to any folder a test made read-only, so it can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

ScratchWorkingDir::ScratchWorkingDir()
    : m_previous(std::filesystem::current_path())
{
    std::filesystem::current_path(m_dir.path());
}

ScratchWorkingDir::~ScratchWorkingDir()
{
    std::error_code ec;
    std::filesystem::current_path(m_previous, ec);
}

bool WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return !out.fail();
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> NamesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
