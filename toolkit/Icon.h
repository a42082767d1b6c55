#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace horavell {

// One icon image and the system handle a backend made for it (HICON on Windows). A backend
// derives from it to release the handle when the last Icon sharing the image lets go.
class IconImage {
public:
    IconImage(std::vector<std::uint8_t> iconFile, std::uintptr_t handle)
        : m_file(std::move(iconFile)), m_handle(handle) {}
    virtual ~IconImage() = default;
    IconImage(const IconImage&) = delete;
    IconImage& operator=(const IconImage&) = delete;

    // The image as a standard icon file.
    const std::vector<std::uint8_t>& file() const { return m_file; }
    // The system handle; never 0.
    std::uintptr_t handle() const { return m_handle; }

private:
    std::vector<std::uint8_t> m_file;
    std::uintptr_t m_handle;
};

// An icon: no image, or an image shared with every icon it was assigned to or from.
class Icon {
public:
    Icon() = default;
    explicit Icon(std::shared_ptr<const IconImage> image) : m_image(std::move(image)) {}

    // Makes this icon show the other's image: both then have the same Handle.
    void Assign(const Icon& source) { m_image = source.m_image; }
    // The system handle of the current image; 0 without an image.
    std::uintptr_t Handle() const { return m_image ? m_image->handle() : 0; }
    bool Empty() const { return !m_image; }
    const IconImage* image() const { return m_image.get(); }

private:
    std::shared_ptr<const IconImage> m_image;
};

} // namespace horavell
