# The Debian package. Runtime dependencies come from the binaries (dpkg-shlibdeps). The MIME,
# desktop-entry and icon caches are refreshed by the dpkg triggers that shared-mime-info,
# desktop-file-utils and the icon theme declare on their folders, so the package carries no
# maintainer scripts: on a system without those tools there is no cache to refresh.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelbraxo)
set(CPACK_PACKAGE_VENDOR "Kelbraxo developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(KELBRAXO_PACKAGE_MAINTAINER "Kelbraxo developers <kelbraxo@users.noreply.github.com>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${KELBRAXO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "encrypt text files with a password and read them back")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
Kelbraxo protects plain-text notes with a password. Pick text files and each
one is encrypted into a .vyk container beside it, optionally deleting the text
file once its container is safely written; open a container and its text is
decrypted in memory and shown, never written to disk. A shown note can be
edited and saved back encrypted, and a new note written, without a plain copy
on disk; the window locks itself when left alone and clears what it put in the
clipboard. The desktop program runs as one window per session that .vyk files
open into; kelbraxo-cli does the same from scripts and terminals, including
notes from standard input.

Two container formats are written. The original one, the default that every
version reads, is weak: AES-128 in ECB mode, keyed with the first 16 bytes of
the password, without salt or integrity check; it keeps casual readers out,
not a determined attacker with a copy of the file. Format 2, chosen in the
options or with --format 2, stretches the whole password with Argon2id and
encrypts and authenticates the text with XChaCha20-Poly1305 (libsodium), so
that a wrong password is always told and a changed file is refused; older
versions cannot open it.]=])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/kelbraxo/kelbraxo)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: Qt's German texts for its dialogs and menus, the
# SVG icon engine that draws the window's icon, and Qt's Wayland client, without which a Wayland desktop
# shows the window through Xwayland (blurred at a scale of 2, and deaf to drops from native programs).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, libqt6svg6, qt6-wayland")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# The loader's library folder is compiled from the install prefix, so the package keeps it.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
