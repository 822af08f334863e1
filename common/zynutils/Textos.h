#pragma once
// Text cutting, filling and fields of the utility unit. Positions count from 1, "blank" is
// U+0020 and "trim" drops characters up to U+0020 at both ends. Every routine is total: any
// size or content of text gives a text, never an error.

#include <QString>
#include <QStringList>

namespace ZynUtils {

// ">", "R" or "D" (either case) right-aligns the first Tamanho characters, trimmed, in exactly
// Tamanho places; any other letter left-aligns to exactly Tamanho characters.
QString AlinhaTexto(const QString &Texto, int Tamanho, QChar Alinhamento);
// First Tamanho characters of Texto padded to Tamanho with Caractere (a blank for U+0000).
QString PreencheTexto(const QString &Texto, int Tamanho, bool AEsquerda, QChar Caractere);
// Cut to Tamanho, or padded: Tipo "A" blanks behind, "N" zeros in front, else "".
QString PreencheCampo(const QString &Texto, const QString &Tipo, int Tamanho);
// The N-th field (from 1) of Texto split at Separador; "" when there are fewer.
QString ExtraiCampo(const QString &Texto, int N, QChar Separador);
QString ExtraiCampoWide(const QString &Texto, int N, QChar Separador);
// 1 plus the number of Separador characters (first character of Separador).
int ContaCampos(const QString &Texto, const QString &Separador);
// Occurrences of Trecho, overlapping ones included ("aaa" holds "aa" twice).
int ContaOcorrencias(const QString &Texto, const QString &Trecho);
// The pieces of Texto between separators (first character of Separador), empty pieces kept,
// no trailing empty piece. The second text is not read.
QStringList QuebraTexto(const QString &Texto, const QString &NaoLido, const QString &Separador);
// Every Antigo in Texto becomes Novo (case-sensitive, left to right, no overlap).
void SubstituiTexto(const QString &Antigo, const QString &Novo, QString &Texto);
QString RetiraVirgulaInicioFim(const QString &Texto);
QString RetiraEspacos(const QString &Texto);
QString RetiraEspacosDuplos(const QString &Texto, bool Apara);
QString RetiraPontuacao(const QString &Texto);  // without . / \ - , :
QString VazioParaMenosUm(const QString &Texto);
QString BoolParaStr(bool Valor);
bool StrParaBool(const QString &Texto);
// Upper case by code: U+0061..U+007A and U+00E0..U+00FC move 32 code points down.
QString MaiusculasComAcento(const QString &Texto);

}  // namespace ZynUtils
