#pragma once
// The key routines of the general functions module: lists of company.dealership items and of
// composite keys turned into SQL conditions, keys packed with "<|>" and back, and the generic
// record-selection dialog. The module pair publishes them; the work is done here once.

#include <QString>
#include <QStringList>

class QWidget;

namespace data {
class ClientDataSet;
}

namespace udmFuncoesGerais {

// The field separator of a packed composite key.
inline constexpr char16_t kSeparadorChave[] = u"<|>";

// The condition of the composite keys of PLista on the fields PCampos (ZynUtils::MontaSQLChaveComposta).
QString SQLChaveComposta(const QString &PLista, const QString &PCampos, const QString &SeparadorCampos,
                         const QString &SeparadorRegistros, const QString &PFormato);

// A selection text ("'1.2','3.4'") as one entry per record, its fields joined by "<|>". With
// aspasSimples the records are read as quoted; single quotes never survive.
QStringList SeparaCamposChave(const QString &XStr, const QString &SeparadorRegistros, bool aspasSimples,
                              const QString &SeparadorCampos);
// The entries joined by separadorRegistros, "<|>" made separadorCampos; with entreAspas each record
// in single quotes. An empty list gives an empty text.
QString AgrupaCamposChave(const QStringList &XStrs, const QString &separadorRegistros, bool entreAspas,
                          const QString &separadorCampos);

// Lets the user choose rows of SqlString (opened on sdsAux) in the record search window. The
// columns are captioned by ListaTitulos ("title|width;..."; untitled fields by their display
// names), and CampoChave names the key columns (";"-separated titles). A title starting with
// "NOTMULT" asks for one record. On OK SeleStList holds the chosen keys ("<|>" between key fields)
// and the result is true; otherwise SeleStList keeps its entries (sorted) and the result is false.
// SeleIndex: the query field whose text is a one-field key when marking SeleStList's keys.
// FApenasConfirmaMultiSelecaoRegistros (the module's, cleared here) shows every record marked for
// the user to confirm or cancel as a whole, captioned FTextoJanela or "Confirme os dados".
bool SelecionaRegistros(data::ClientDataSet &sdsAux, bool &FApenasConfirmaMultiSelecaoRegistros,
                        const QString &FTextoJanela, QWidget *Dono,
                        const QString &SqlString, const QString &CampoChave, const QString &TituloJanela,
                        const QString &ListaTitulos, int SeleIndex, QStringList &SeleStList);

}  // namespace udmFuncoesGerais
