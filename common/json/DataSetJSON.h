#pragma once
// Datasets as JSON the way the system sends them: an array of row objects with lower-case member
// names, dates "YYYY-MM-DD", date-times in ISO 8601 with the local offset, blobs in Base64 lines
// of 76 characters. Also the conversions the object mapping and the services share.
#include "common/json/Json.h"
#include "platform/runtime/DateTime.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace data {
class ClientDataSet;
class FieldDefList;
}  // namespace data

namespace ZynUtils {

QString DataParaISO(TDateTime valor);      // "2020-05-17"
QString DataHoraParaISO(TDateTime valor);  // "2020-05-17T10:20:30.000-03:00" (local offset)
// Base64 in lines of 76 characters separated by CR LF (the platform's encoding).
QString CodificaBase64(const QString &texto);  // of the text's UTF-8 bytes
QByteArray BytesParaBase64(const QByteArray &bytes);
// Decoding ignores line breaks and any other character outside the Base64 alphabet.
QByteArray DecodificaBase64(const QByteArray &texto);

// The rows of the dataset (from the first, or only the current one) as a JSON array, or as an
// object with the single member Nome holding it; the cursor comes back to where it was. The Json
// value holds a decimal (BCD) field as its double; the text of DataSetParaJSON writes it as a
// number with every digit the field holds (the double's own text where that is the same value).
Json DataSetParaJSONObject(data::ClientDataSet &DataSet, const QString &Nome, bool SomenteLinhaDataSet);
QString DataSetParaJSON(data::ClientDataSet &DataSet, const QString &Nome, bool SomenteLinhaDataSet);
// One member per field of the current record (lower-case name; nulls only with IncluiNulos);
// returns how many fields were not null. Objeto must exist.
int CamposParaJSON(const data::ClientDataSet &DataSet, Json *Objeto, bool IncluiNulos);
// Replaces the rows of a dataset that has fields with those of a JSON array of row objects:
// members match fields whatever their case, a row that fills no field is dropped. False with the
// reason in `erro` when the text is not such an array or a value does not fit its field.
bool LeDataSetDeJSON(data::ClientDataSet &DataSet, const QString &Texto, QString *erro);
// Loads a JSON array of row objects into DataSet, its fields defined by FieldDefs or else one
// text field per member. An empty text does nothing; other text that is not an array raises.
void CarregaJSONDataSet(data::ClientDataSet &DataSet, const QString &Texto,
                        const data::FieldDefList *FieldDefs = nullptr);
// Reads the "GravaBanco" request {"tabela", "where", "acao", "dataset": [rows]}: "tabela" and
// "dataset" are required. The text is read as Unicode, so accented values arrive intact. Raises
// on a request it cannot read; DataSet is set only on success (owned by the caller).
void DesmontaJSONGravaBanco(const QString &Texto, std::unique_ptr<data::ClientDataSet> &DataSet, QString &Tabela,
                            QString &Where, QString &Acao);

}  // namespace ZynUtils
