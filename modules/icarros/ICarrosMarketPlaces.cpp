// The marketplace services: ads with text ids published, changed and removed (70, 71), the plan
// usage recounted from the marketplace ads (72), their pictures (73, 74), and a vehicle looked up
// at iCarros by its plate (76), answered in the dealership's own fuel, colour and model codes as
// well. A non-zero status of 70, 73 and 74 is no error: the result stays empty, nothing is stored.
#include "core/conexao/ConsultaValor.h"
#include "core/icarros/MensagensMarketPlaces.h"
#include "modules/icarros/ICarrosInterno.h"
#include "modules/icarros/ICarrosMetodos.h"

namespace ICarros {

namespace {

bool StatusOk(const std::unique_ptr<TStatusClass> &Status) { return Status && Status->Codigo == 0; }

}  // namespace

QString TICarrosMetodosClass::ICarrosServico70(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda,
                                               const QString &pAnuncio, const QString &pVeiculo, int pCor, int pPorta,
                                               int pCombustivel, int pKm, int PAnoModelo, int pAnoProd, int pVersao,
                                               int pPlanID, int pPrioridade, int pMakeId, int pModelId,
                                               double pDealerPhone, double pPreco, double pPrecoRevenda,
                                               const QString &pPlaca, const QString &pTexto, const QString &pOpcionais,
                                               const QString &pState, const QString &pTipoAnuncio, bool pRecurso1) {
  QString resultado;
  TrocaICarros<TEnvioServico70Class>(
      QStringLiteral("Envia Anúncio Market Places"), 70, pSQLConnection, pEmpresa, pRevenda,
      [&](TEnvioServico70Class &req) {
        req.Anuncio = std::make_unique<TAnuncioMarketPlaces70Class>();
        TAnuncioMarketPlaces70Class &a = *req.Anuncio;
        if (!pAnuncio.isEmpty()) a.id = pAnuncio;  // a new ad goes without one
        a.trimId = pVersao;
        a.productionYear = pAnoProd;
        a.modelYear = PAnoModelo;
        a.doors = pPorta;
        a.colorId = pCor;
        a.dealerPhone = pDealerPhone;
        a.km = pKm;
        a.price = pPreco;
        a.priceResale = pPrecoRevenda;
        a.fuelId = pCombustivel;
        a.plate = pPlaca;
        a.makeId = pMakeId;
        a.modelId = pModelId;
        a.state = pState;
        a.tipoAnuncio = pTipoAnuncio;
        a.equipmentsIds = ListaOpcionais(pOpcionais);
        a.text = pTexto;
        a.dealerId = iPvDealerID;
      },
      [&] {
        // An empty answer object comes as an empty text.
        sPvRetorno =
            TrataJSONAninhado(sPvRetorno).replace(QStringLiteral("\"Retorno\":\"\""), QStringLiteral("\"Retorno\":{}"));
        TRetornoServico70Class resp;
        resp.AssignFromJSON(sPvRetorno);
        if (!StatusOk(resp.Status)) return;
        TAnuncioLocal local{pAnuncio,      pVersao, pAnoProd,     PAnoModelo,  pPorta,
                            pCor,          pKm,     pCombustivel, pPrioridade, pPreco,
                            pPrecoRevenda, pPlaca,  pTexto,       pVeiculo,    QStringLiteral("MPL"),
                            pRecurso1};
        if (!pAnuncio.isEmpty()) {
          // The change rewrites the row's priority and resource 1, which its removal gives back to
          // the plan: the counters follow them here, or the removal released what the ad never
          // held there and the old priority stayed counted.
          resultado = pAnuncio;
          // A marketplace change keeps the ad on the plan it was counted on.
          RecontaAlteracao(pAnuncio, std::nullopt, pPrioridade, pRecurso1);
          AtualizaAnuncio(local);
          return;
        }
        if (!resp.Retorno) return;
        resultado = resp.Retorno->id.ComoTexto();
        if (resultado.isEmpty() || resultado == u"0") return;
        local.Id = resultado;
        PublicaAnuncio(local, pPlanID);
      });
  return resultado;
}

QString TICarrosMetodosClass::ICarrosServico71(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda,
                                               const QString &pAnuncioID) {
  QString resultado;
  TrocaICarros<TEnvioServico71Class>(
      QStringLiteral("Exclui Anúncio Market Places"), 71, pSQLConnection, pEmpresa, pRevenda,
      [&](TEnvioServico71Class &req) { req.AnuncioID = pAnuncioID; },
      [&] {
        TRetornoServico71Class resp;
        resp.AssignFromJSON(ZynUtils::TrataTextoXMLSimples(sPvRetorno));
        resultado = resp.Retorno;
        // An empty Retorno is a removal only under a status 0: a refusal (ad not found, service
        // down) comes as a status alone, and taken for "true" it dropped the local row and
        // released its plan while the ad stayed published.
        const bool recusado = resp.Status && resp.Status->Codigo != 0;
        if (resultado != u"true" && (!resultado.isEmpty() || recusado)) return;
        resultado = QStringLiteral("true");
        RetiraAnuncio(pAnuncioID);
      });
  return resultado;
}

void TICarrosMetodosClass::ICarrosServico72(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda) {
  TrocaICarros<TEnvioServico72Class>(
      QStringLiteral("Obtém Anúncios Market Places"), 72, pSQLConnection, pEmpresa, pRevenda,
      [](TEnvioServico72Class &) {},
      [&] {
        sPvRetorno = TrataJSONAninhado(sPvRetorno);
        TRetornoServico72Class resp;
        resp.AssignFromJSON(sPvRetorno);
        RecontaPlanos(resp.Status.get(), [&](const std::function<void(qint64, int, bool)> &Uso) {
          static const QStringList prioridades{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                               QStringLiteral("4"), QStringLiteral("5")};
          for (const auto &anuncio : resp.Retorno) {
            if (!anuncio || !anuncio->publishes || !anuncio->publishes->ICARROS) continue;
            const TICARROS72Class &pub = *anuncio->publishes->ICARROS;
            bool numero = false;
            const qint64 plano = pub.planId.trimmed().toLongLong(&numero);
            if (!numero) continue;  // empty, or a plan no dealer has
            Uso(plano, int(prioridades.indexOf(pub.priorityId)) + 1, pub.feature1.ComoBooleano());
          }
        });
      });
}

QString TICarrosMetodosClass::ICarrosServico73(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda,
                                               const QString &pAnuncioID, const QString &pFoto,
                                               const QString &pTipoFoto, int pOrdem) {
  QString resultado;
  TrocaICarros<TEnvioServico73Class>(
      QStringLiteral("Envia Imagem Anúncio Market Places"), 73, pSQLConnection, pEmpresa, pRevenda,
      [&](TEnvioServico73Class &req) {
        req.AnuncioID = pAnuncioID;
        req.Imagem = std::make_unique<TImagemServico73Class>();
        req.Imagem->conteudo = pFoto;
        req.Imagem->mimetype = pTipoFoto;
        req.Imagem->nomeSemExtensao = pAnuncioID + u'_' + QString::number(pOrdem);
        req.Imagem->nome = req.Imagem->nomeSemExtensao + QStringLiteral(".jpg");
      },
      [&] {
        sPvRetorno = TrataJSONAninhado(sPvRetorno);
        TRetornoServico73Class resp;
        resp.AssignFromJSON(sPvRetorno);
        if (StatusOk(resp.Status)) resultado = resp.Retorno;
      });
  return resultado;
}

QString TICarrosMetodosClass::ICarrosServico74(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda,
                                               const QString &pAnuncioID, const QString &pImagemID) {
  QString resultado;
  TrocaICarros<TEnvioServico74Class>(
      QStringLiteral("Exclui Imagem de Anúncio Market Places"), 74, pSQLConnection, pEmpresa, pRevenda,
      [&](TEnvioServico74Class &req) {
        req.AnuncioID = pAnuncioID;
        req.ImagemID = pImagemID;
      },
      [&] {
        sPvRetorno = TrataJSONAninhado(sPvRetorno);
        TRetornoServico74Class resp;
        resp.AssignFromJSON(sPvRetorno);
        if (!StatusOk(resp.Status)) return;
        resultado = QStringLiteral("true");
        ExcluiFoto(pAnuncioID, pImagemID);
      });
  return resultado;
}

QString TICarrosMetodosClass::ICarrosServico76(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda,
                                               const QString &pPlaca) {
  QString resultado;
  Servico(QStringLiteral("Obtém Dados pela Placa"), FormaErro::Padrao, [&] {
    SetaConexao(pSQLConnection, pEmpresa, pRevenda);
    if (!UsaICarros()) return;
    TEnvioServico76Class req;
    req.CNPJ = BuscaDadosRevenda(pEmpresa, pRevenda);
    req.Placa = pPlaca;
    Troca(76, req);
    if (sPvRetorno.isEmpty()) return;
    TRetornoServico76Class resp;
    resp.AssignFromJSON(sPvRetorno);
    if (!resp.Status || resp.Status->Codigo != 0 || !resp.Retorno || !resp.Retorno->id.Atribuido() ||
        resp.Retorno->id.Nulo())
      return;
    const TDadosVeiculoClass &veiculo = *resp.Retorno;
    resp.Local = std::make_unique<TDadosVeiculoLocalClass>();
    TSQLDataSet &ds = ds_->sdsAux1;
    // The ids come from the answer: they go bound, never pasted into the statement.
    const auto porId = [](qint64 Id) {
      return UConsultaValor::TParam("ID_ICARROS", QVariant(qlonglong(Id)), data::FieldType::LargeInt);
    };
    if (veiculo.combustivelId >= 1)
      resp.Local->combustivelLocal = UConsultaValor::PrimeiroTexto(
          ds, QStringLiteral("select COMBUSTIVEL   from VEI_COMBUSTIVEL  where ID_ICARROS = :ID_ICARROS"),
          {porId(veiculo.combustivelId)});
    if (!veiculo.corId.isEmpty()) {
      // A colour id that is not a number is carried by no colour.
      bool numero = false;
      const qint64 cor = veiculo.corId.trimmed().toLongLong(&numero);
      if (numero)
        resp.Local->corLocal = UConsultaValor::PrimeiroTexto(
            ds,
            QStringLiteral("select COR   from VEI_COR  where EMPRESA = :EMPRESA   and ID_ICARROS "
                           "= :ID_ICARROS"),
            {{"EMPRESA", pEmpresa}, porId(cor)});
    }
    if (veiculo.modeloId >= 1) {
      // Models are kept per company: where the asking company maps the model too, its own code, not
      // whichever company's row came first; another company's only when it maps none.
      const QString modelo = QStringLiteral("select MODELO   from VEI_MODELO  where ID_ICARROS = :ID_ICARROS");
      resp.Local->modeloLocal = UConsultaValor::PrimeiroTexto(ds, modelo + QStringLiteral(" and EMPRESA = :EMPRESA"),
                                                              {porId(veiculo.modeloId), {"EMPRESA", pEmpresa}});
      if (resp.Local->modeloLocal.isEmpty())
        resp.Local->modeloLocal = UConsultaValor::PrimeiroTexto(ds, modelo, {porId(veiculo.modeloId)});
    }
    resultado = resp.AsJSON(false, false);
  });
  return resultado;
}

}  // namespace ICarros
