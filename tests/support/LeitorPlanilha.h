#pragma once
// Reads back what the exports write with independent readers: an .xlsx through Python's openpyxl
// and a PDF's text through pdftotext (Debian's python3-openpyxl and poppler-utils). Each returns
// nullopt when its reader is not installed, so the caller can skip cleanly.

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace testsupport {

struct Planilha {
  QString aba;                    // title of the first sheet
  QList<QVariantList> linhas;     // cell values of the first sheet, row by row (null: invalid)
};

std::optional<Planilha> LePlanilhaXLSX(const QString &arquivo);
std::optional<QString> TextoPDF(const QString &arquivo);

}  // namespace testsupport
