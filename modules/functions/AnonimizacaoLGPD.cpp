#include "modules/functions/AnonimizacaoLGPD.h"

#include "modules/functions/Validadores.h"
#include "platform/runtime/Strings.h"

#include <algorithm>

namespace AnonimizacaoLGPD {

namespace {

QString Sem(QString texto, const QString &caracteres) {
  for (QChar c : caracteres) texto.remove(c);
  return texto;
}

QString Vezes(qsizetype n, QChar c) { return n > 0 ? QString(n, c) : QString(); }

// Characters from position Inicio (from 1), at most Tamanho of them.
QString Trecho(const QString &texto, qsizetype Inicio, qsizetype Tamanho) {
  return runtime::Copy(texto, Inicio, Tamanho);
}

struct Grupos {
  bool vwA, msz, leap, vw;
};

Grupos GruposDaMarca(const QString &Marca, const QString &TipoMarca) {
  return {Marca == u"VW" && TipoMarca == u"A", Marca == u"MITS" || Marca == u"SUZU" || Marca == u"SUZ",
          Marca == u"LEAP", Marca == u"VW"};
}

QString Telefone(const QString &valor, const Grupos &g) {
  if (valor.isEmpty() || valor.endsWith(QStringLiteral("XX"))) return {};
  // The area code in parentheses is dropped with its blank.
  const QString r = Sem(valor.startsWith(u'(') ? valor.mid(4) : valor, QStringLiteral("()- "));
  if (g.msz) {
    if (r.size() == 8)
      return QStringLiteral("XX") + Trecho(r, 3, 2) + u'-' + Trecho(r, 5, 2) + QStringLiteral("XX");
    return QStringLiteral("XXX") + Trecho(r, 4, 2) + u'-' + Trecho(r, 6, 2) + QStringLiteral("XX");
  }
  if (g.vwA) {
    if (r.size() == 8) return QStringLiteral("XXXX-") + Trecho(r, 5, 4);
    return QStringLiteral("XXXXX-") + Trecho(r, 6, 4);
  }
  return r;
}

}  // namespace

QString RetornaAnonimizado(const QString &sPbInformacao, TTipoCampoAnonimizacao iPbTipo, const QString &Marca,
                           const QString &TipoMarca) {
  const QString &v = sPbInformacao;
  // Nothing to hide stays as it came: a mask of an empty value would show a made-up document,
  // plate or chassis ("000******00").
  if (runtime::Trim(v).isEmpty()) return v;
  const Grupos g = GruposDaMarca(Marca, TipoMarca);
  switch (iPbTipo) {
    case tcaEndereco:
      return g.vwA ? QString() : v;
    case tcaNomes: {
      const qsizetype espaco = v.indexOf(u' ');
      if (g.vwA) return espaco < 0 ? v : v.left(espaco);
      if (g.leap) return espaco < 0 ? v : v.left(espaco + 2);
      return v;
    }
    case tcaCPF: {
      if (g.msz) {
        const QString r = Sem(v, QStringLiteral(".-/")).rightJustified(11, u'0');
        return r.left(3) + Vezes(6, u'*') + r.right(2);
      }
      if (g.leap) {
        // The positions are those of a formatted CPF: a CPF kept otherwise (bare digits, blanks
        // of a fixed-width column around it, half formatted, or a number that lost its leading
        // zero) is formatted first, or the mask would show its check digits and hide only three of
        // the others.
        const QString digitos = Sem(v, QStringLiteral(".-/ "));
        const bool cpf = digitos.size() <= 11 &&
                         std::all_of(digitos.cbegin(), digitos.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        QString r = cpf ? Validadores::FormataCNPJCPF(digitos) : v;
        for (qsizetype p : {5, 6, 7, 13, 14})
          if (p <= r.size()) r[p - 1] = u'*';
        return r;
      }
      if (g.vwA) {
        const QString r = Sem(v, QStringLiteral(".-/"));
        return Validadores::FormataCNPJCPF(Vezes(r.size() - 4, u'X') + r.right(4));
      }
      return v;
    }
    case tcaFoneCelular:
      return Telefone(v, g);
    case tcaPlacaVeiculo: {
      if (!(g.vwA || g.leap)) return v;
      const QString r = Sem(v, QStringLiteral("- "));
      return Vezes(r.size() - 4, u'*') + u'-' + r.right(4);
    }
    case tcaChassi:
      if (g.msz) return v.left(2) + Vezes(12, u'*') + Trecho(v, 15, 2) + u'*';
      return g.vw ? v : QString();
  }
  return v;
}

QString AjustaNomeClienteLGPD(const QString &pNome, const QString &sLcMarca) {
  if (sLcMarca == u"AUDI") {
    // Leading blanks are no first name: kept, the first name itself would be masked away.
    const QString nome = runtime::TrimLeft(pNome);
    const qsizetype espaco = nome.indexOf(u' ');
    if (espaco < 0) return pNome;
    QString r = nome.left(espaco) + u' ';
    // After each character the "*" of the result are counted, whichever put them there.
    for (qsizetype i = espaco + 1; i < nome.size(); ++i) {
      const QChar c = nome.at(i);
      r += c.unicode() < 128 && c.isLetterOrNumber() ? QChar(u'*') : c;
      if (r.count(u'*') >= 3) break;
    }
    return r;
  }
  const QString nome = runtime::TrimLeft(pNome);
  const qsizetype espaco = nome.indexOf(u' ');
  QString r = espaco < 0 ? nome : nome.left(espaco);
  if (sLcMarca == u"MBB") {
    // The last name is what follows the name's last inner blank: a leading blank is none (the
    // first name alone would come back as "JOAO J.").
    const QString semFim = runtime::TrimRight(nome);
    const qsizetype ultimo = semFim.lastIndexOf(u' ');
    if (ultimo >= 0) r += u' ' + Trecho(semFim, ultimo + 2, 1) + u'.';
  }
  return r;
}

QString AjustaPlacaLGPD(const QString &Placa) {
  if (Placa.size() <= 4) return Placa;
  return Vezes(Placa.size() - 4, u'*') + Placa.right(4);
}

}  // namespace AnonimizacaoLGPD
