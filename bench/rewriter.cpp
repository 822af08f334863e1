// Rewrites two report statements of about 10 KB and 100 KB (joins, aggregates over correlated
// subqueries, concatenations, Oracle types and functions) for SQL Server and prints both times
// from one run, then the price-column substitution of two statements of about 10 KB and 100 KB
// that read a stock item's prices many times. Both must grow close to linearly:
// time(100 KB) / time(10 KB) <= 15.

#include "common/rewriter/ConverteSQL.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// One branch of a UNION ALL report, about 1.2 KB; i varies names so no two branches are equal.
QString Ramo(int i) {
  return QStringLiteral(
             "SELECT A.EMPRESA, A.REVENDA, A.CLIENTE, A.NOME || ' - ' || C.NOME || ' / ' || V.NOME "
             "DESCRICAO_%1,\n"
             "       MAX((SELECT SUM(N.VALOR_TOTAL) FROM FAT_MOVIMENTO_%1 N WHERE N.EMPRESA = A.EMPRESA AND "
             "N.CLIENTE = A.CLIENTE AND N.TIPO = 'S')) TOTAL_VENDAS,\n"
             "       COUNT((SELECT MAX(T.DTA_VENCIMENTO) FROM FIN_TITULO T WHERE T.EMPRESA = A.EMPRESA AND "
             "T.CLIENTE = A.CLIENTE AND T.STATUS = 'EM')) TITULOS,\n"
             "       CAST(A.LIMITE_CREDITO AS NUMBER(14,2)) LIMITE, COALESCE(A.FONE, A.CELULAR) || ' ramal ' || "
             "R.RAMAL FONE\n"
             "  FROM FAT_CLIENTE A INNER JOIN GER_CIDADE C ON C.CIDADE = A.CIDADE\n"
             "  LEFT JOIN FAT_VENDEDOR V ON V.EMPRESA = A.EMPRESA AND V.VENDEDOR = A.VENDEDOR_%1\n"
             "  LEFT JOIN GER_REVENDA G ON G.EMPRESA = A.EMPRESA AND G.REVENDA = A.REVENDA\n"
             "  LEFT JOIN GER_USUARIO R ON R.USUARIO = V.USUARIO\n"
             " WHERE A.EMPRESA = %1 AND A.DTA_CADASTRO >= CURRENT_DATE - 30 AND CAST(A.DTA_CADASTRO AS DATE) IS NOT "
             "NULL\n")
      .arg(i);
}

QString Relatorio(qsizetype tamanho) {
  QString sql;
  for (int i = 1; sql.size() < tamanho; ++i) {
    if (i > 1) sql += QStringLiteral(" UNION ALL\n");
    sql += Ramo(i);
  }
  return sql;
}

// A select list that reads the item's prices again and again, qualified and not.
QString Precos(qsizetype tamanho) {
  QString sql = QStringLiteral("SELECT I.ITEM_ESTOQUE");
  for (int i = 1; sql.size() < tamanho; ++i)
    sql += QStringLiteral(", I.PRECO_A_VISTA * %1 V%1, PRECO_PUBLICO_ATUAL, I.PRECO_GARANTIA, ").arg(i) +
           QStringLiteral("I.PRECO_ALTERNATIVO - %1 A%1").arg(i);
  return sql + QStringLiteral(" FROM PEC_ITEM_ESTOQUE I WHERE I.EMPRESA = 1");
}

// Best of several runs, in microseconds: the least disturbed by the other work on the machine.
double Mede(const QString &sql, int vezes, qsizetype *saida, const char *banco = "SQLSERVER") {
  std::vector<double> tempos;
  for (int k = 0; k < vezes; ++k) {
    QElapsedTimer t;
    t.start();
    const QString r = ZynUtils::ConverteSQLBancoDados(sql, QString::fromLatin1(banco), 1, false);
    tempos.push_back(double(t.nsecsElapsed()) / 1000.0);
    *saida = r.size();
  }
  return *std::min_element(tempos.begin(), tempos.end());
}

// Times a statement of each size made by Gera and prints both and their ratio.
void Compara(const char *titulo, QString (*Gera)(qsizetype), const char *banco) {
  const QString pequeno = Gera(10 * 1024);
  const QString grande = Gera(100 * 1024);
  qsizetype saidaPequeno = 0, saidaGrande = 0;
  const double tp = Mede(pequeno, 20, &saidaPequeno, banco);
  const double tg = Mede(grande, 5, &saidaGrande, banco);
  std::printf("%s\n", titulo);
  std::printf("  10 KB: %7lld caracteres -> %7lld  %10.1f us\n", (long long)pequeno.size(),
              (long long)saidaPequeno, tp);
  std::printf(" 100 KB: %7lld caracteres -> %7lld  %10.1f us\n", (long long)grande.size(),
              (long long)saidaGrande, tg);
  std::printf("razão 100 KB / 10 KB: %.2f (meta <= 15)\n", tg / tp);
}

}  // namespace

int main() {
  Compara("ConverteSQLBancoDados, SQLSERVER", Relatorio, "SQLSERVER");
  Compara("SubstituiPrecoItemEstoque (ORACLE)", Precos, "ORACLE");
  return 0;
}
