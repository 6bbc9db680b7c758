// The file name the export of a staged job proposes. The job's title comes from the queue file,
// which anyone with access to the data folder can edit, so the proposal is made a plain file name
// before a save dialog sees it.
#pragma once

#include <QString>

namespace vaskel {

// `path` without its last path extension: slashes repeated in a row count as one and trailing
// ones are dropped (the root "/" stays); then, in the last component, the text from its last "."
// on goes, unless that dot begins the component (".profile" keeps its name) or the component is
// "..". "Roll.pdf" gives "Roll", "archive.tar.gz" "archive.tar", "dir.d/name" "dir.d/name".
QString deletingPathExtension(const QString& path);

// deletingPathExtension(title) followed by "-velko.pdf", with every "/" and NUL character
// replaced by "-", so that the proposal never names a folder: "Roll Layout · 3 Artworks" gives
// "Roll Layout · 3 Artworks-velko.pdf", "2024/05 proof.pdf" "2024-05 proof-velko.pdf".
QString jobExportFileName(const QString& title);

} // namespace vaskel
