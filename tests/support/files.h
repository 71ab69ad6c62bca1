#pragma once
// Real files in a scratch folder: the folder itself, a working folder moved into one for a
// while, and whole-file reading and writing.

#include <filesystem>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// The working folder is a scratch folder for as long as this lives; the previous one comes
// back before the scratch folder is removed.
class ScratchWorkingDir {
public:
    ScratchWorkingDir();
    ~ScratchWorkingDir();
    ScratchWorkingDir(const ScratchWorkingDir&) = delete;
    ScratchWorkingDir& operator=(const ScratchWorkingDir&) = delete;

    const std::filesystem::path& path() const { return m_dir.path(); }
    std::string file(const std::string& name) const { return m_dir.file(name); }

private:
    ScratchDir m_dir;
    std::filesystem::path m_previous;
};

// `text` as the whole file, byte for byte; false when it could not be written.
bool WriteText(const std::string& path, const std::string& text);
// The whole file, byte for byte; empty when it cannot be read.
std::string ReadText(const std::string& path);
// The names of everything in `folder`, sorted.
std::vector<std::string> NamesIn(const std::filesystem::path& folder);
