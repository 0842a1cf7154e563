#pragma once

#include <filesystem>
#include <string>

namespace vantora::e2e {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes, unless VANTORA_E2E_KEEP is set (for looking
// at logs after a run).
class TempDir
{
public:
    explicit TempDir(const std::string& prefix = "vantora-e2e");
    ~TempDir();

    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // A subfolder, made on first use, private to the user (0700).
    std::filesystem::path sub(const std::string& name) const;

private:
    std::filesystem::path path_;
};

} // namespace vantora::e2e
