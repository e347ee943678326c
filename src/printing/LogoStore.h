#pragma once

#include <QString>
#include <stdexcept>

// The receipt logo as the printing code reads it: one BMP file, "logo_windows.bmp", in the user's Documents
// folder, its path kept under "printerLogoPath".
namespace LogoStore {

inline constexpr const char* fileName = "logo_windows.bmp";

// A logo that could not be stored; what() is the text the cashier sees.
class LogoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// USERPROFILE\Documents on Windows, the desktop's Documents folder elsewhere.
QString documentsFolder();

// Decodes sourceFile by its content (not its name), writes it as a Windows bitmap to folder/logo_windows.bmp,
// replacing an earlier logo, and returns that path (native separators). Throws LogoError when the file does not
// decode as an image or the bitmap cannot be written.
QString storeLogo(const QString& sourceFile, const QString& folder);

} // namespace LogoStore
