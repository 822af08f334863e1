// The bank's vehicle financing: a transaction built from a proposal or a price formation (60),
// the simulation of its terms (61, and from explicit vehicle data), the data of a transaction (62).
#include "core/icarros/MensagensCredito.h"
#include "modules/icarros/ICarrosInterno.h"
#include "modules/icarros/ICarrosMetodos.h"

#include "platform/runtime/FloatFormat.h"

namespace ICarros {

namespace {

// Select list shared by both origins in MontaConsultaProposta. It ends in a comma, so whatever is
// appended must start with another column. %1 is the column that identifies the source record,
// returned as PROPOSTA. ID_CREDLINE is a typed null, so service 60 finds the field in the row but
// reads no stored id from it.
const QString kColunasCliente = QStringLiteral(
    "select cast(null as varchar(60)) ID_CREDLINE, REV.CPFCNPJ_AUTORIZADO_CREDLINE, %1 PROPOSTA, CLI.CLIENTE,"
    " CLI.NOME, coalesce(CLI.E_MAIL_CASA, CLI.E_MAIL_TRABALHO) E_MAIL, FPF.CPF, FPF.NOME_MAE, FPF.NOME_PAI,"
    " FPF.DTA_NASCIMENTO, FPF.IDENTIDADE, FPF.ORGAO_EXPEDIDOR_ID, FPF.SEXO, FPF.NACIONALIDADE,"
    " FPF.FORMACAO_ACADEMICA, CLI.PAIS_CELULAR, CLI.DDD_TELEFONE, CLI.TELEFONE, CLI.RAMAL, CLI.DDD_CELULAR,"
    " CLI.CELULAR, CLI.ENDERECO_MALA, CLI.CEP_ENTREGA, CLI.LOGRADOURO_ENTREGA, CLI.NUMERO_ENTREGA,"
    " CLI.COMPLEMENTO_ENTREGA, CLI.BAIRRO_ENTREGA, CLI.MUNICIPIO_ENTREGA, CLI.UF_ENTREGA, CLI.CEP_COBRANCA,"
    " CLI.LOGRADOURO_COBRANCA, CLI.NUMERO_COBRANCA, CLI.COMPLEMENTO_COBRANCA, CLI.BAIRRO_COBRANCA,"
    " CLI.MUNICIPIO_COBRANCA, CLI.UF_COBRANCA, FPF.ESTADO_CIVIL, FPF.OCUPACAO,"
    " (select FPR.DES_PROFISSAO from FAT_PROFISSAO FPR where FPR.PROFISSAO = FPF.PROFISSAO) PROFISSAO,"
    " FPF.EMPREGO_ATUAL, FPF.DTA_ADMISSAO, FPF.VAL_RENDA_MENSAL, VEI.VEICULO, VEI.ID_VERSAO, ");

// Scalar subquery for the brand name, reached through the model's family. %1 occurs twice and a
// single arg() call fills both with the alias of the VEI_MODELO join to start from, such as MOD or
// MVD. As a subquery it yields null when there is no model, and the row survives.
const QString kMarca = QStringLiteral(
    "(select GMA.NOME_MARCA from VEI_FAMILIA VFA, GER_MARCA GMA"
    "  where VFA.EMPRESA = %1.EMPRESA and VFA.FAMILIA = %1.FAMILIA and GMA.MARCA = VFA.MARCA)");

}  // namespace

// Builds the SQL for one origin: "P" for a proposal, "F" for a price formation, and an empty
// string for anything else, which AbreProposta takes as nothing to open. Both statements must
// return the same column names, because services 60 and 61 read the row without asking which
// origin it came from. The inner joins drop a customer with no FAT_PESSOA_FISICA record, so such a
// proposal yields no row.
QString TICarrosMetodosClass::MontaConsultaProposta(const QString &Origem) {
  if (Origem == u"P") {
    // A proposal without a stock vehicle names the model it asks for (VEI_PROPOSTA_VEICULO).
    const auto semVeiculo = [](const QString &Sem, const QString &Com, const QString &Nome) {
      // The multi-argument arg() replaces the three places in one pass, so text coming from one
      // argument is not scanned again for place markers.
      return QStringLiteral("case when VEI.VEICULO is null then %1 else %2 end %3").arg(Sem, Com, Nome);
    };
    // Without a stock vehicle the condition is fixed as 'N', and model and years come from MVD and
    // PVE. With one, they come from MOD and the FIS record found by chassis. The term comes from
    // the negotiation named in NEGOCIACAO_FINAL, or from number 1 when that is null.
    return kColunasCliente.arg(QStringLiteral("PRO.PROPOSTA")) +
           semVeiculo(QStringLiteral("'N'"), QStringLiteral("VEI.NOVO_USADO"), QStringLiteral("NOVO_USADO")) + u',' +
           semVeiculo(kMarca.arg(QStringLiteral("MVD")), kMarca.arg(QStringLiteral("MOD")), QStringLiteral("MARCA")) +
           u',' + semVeiculo(QStringLiteral("MVD.ID_ICARROS"), QStringLiteral("MOD.ID_ICARROS"), QStringLiteral("ID_ICARROS")) +
           u',' + semVeiculo(QStringLiteral("MVD.DES_MODELO"), QStringLiteral("MOD.DES_MODELO"), QStringLiteral("DES_MODELO")) +
           u',' +
           semVeiculo(QStringLiteral("PVE.ANO_FABRICA"), QStringLiteral("FIS.ANO_FABRICACAO"), QStringLiteral("ANO_FABRICACAO")) +
           u',' + semVeiculo(QStringLiteral("PVE.ANO_MODELO"), QStringLiteral("FIS.ANO_MODELO"), QStringLiteral("ANO_MODELO")) +
           u',' + semVeiculo(QStringLiteral("MVD.MOLICAR"), QStringLiteral("MOD.MOLICAR"), QStringLiteral("MOLICAR")) +
           QStringLiteral(
               ", NEG.QTD_PARCELAS PRAZO, REV.EMPRESA, REV.REVENDA"
               "  from VEI_PROPOSTA PRO"
               " inner join GER_REVENDA REV on (REV.EMPRESA = PRO.EMPRESA and REV.REVENDA = PRO.REVENDA)"
               " inner join CAC_CONTATO CON"
               "    on (CON.EMPRESA = PRO.EMPRESA and CON.REVENDA = PRO.REVENDA and CON.CONTATO = PRO.CONTATO)"
               " inner join FAT_CLIENTE CLI on (CLI.CLIENTE = CON.CLIENTE)"
               " inner join FAT_PESSOA_FISICA FPF on (FPF.CLIENTE = CON.CLIENTE)"
               "  left join VEI_NEGOCIACAO NEG"
               "    on (NEG.EMPRESA = PRO.EMPRESA and NEG.REVENDA = PRO.REVENDA and NEG.PROPOSTA = PRO.PROPOSTA"
               "   and NEG.NEGOCIACAO = coalesce(PRO.NEGOCIACAO_FINAL,1))"
               "  left join VEI_VEICULO VEI on (VEI.EMPRESA = PRO.EMPRESA and VEI.VEICULO = PRO.VEICULO)"
               "  left join OFI_FICHA_SEGUIMENTO FIS on (FIS.CHASSI = VEI.CHASSI)"
               "  left join VEI_MODELO MOD on (MOD.EMPRESA = VEI.EMPRESA and MOD.MODELO = VEI.MODELO)"
               "  left join VEI_PROPOSTA_VEICULO PVE"
               "    on (PVE.EMPRESA = PRO.EMPRESA and PVE.REVENDA = PRO.REVENDA and PVE.PROPOSTA = PRO.PROPOSTA)"
               "  left join VEI_MODELO MVD on (MVD.EMPRESA = PVE.EMPRESA and MVD.MODELO = PVE.MODELO)"
               " where PRO.EMPRESA  = :EMPRESA   and PRO.REVENDA  = :REVENDA   and PRO.PROPOSTA = :PROPOSTA");
  }
  if (Origem == u"F") {
    // A price formation carries its own model, condition and term, so MOD joins on FRM and not on
    // the vehicle. When no FIS record gives the years, FRM.ANO_MODELO stands in for both: a
    // formation with model year 2020 and no vehicle gives 2020 as manufacture year too.
    return kColunasCliente.arg(QStringLiteral("FRM.SEQUENCIA")) +
           QStringLiteral("FRM.NOVO_USADO, ") + kMarca.arg(QStringLiteral("MOD")) +
           QStringLiteral(
               " MARCA, MOD.ID_ICARROS, MOD.DES_MODELO,"
               " coalesce(FIS.ANO_FABRICACAO,FRM.ANO_MODELO) ANO_FABRICACAO,"
               " coalesce(FIS.ANO_MODELO,FRM.ANO_MODELO) ANO_MODELO, MOD.MOLICAR, FRM.PRAZO, REV.EMPRESA, REV.REVENDA"
               "  from VEI_FORMACAO FRM"
               " inner join GER_REVENDA REV on (REV.EMPRESA = FRM.EMPRESA and REV.REVENDA = FRM.REVENDA)"
               " inner join FAT_CLIENTE CLI on (CLI.CLIENTE = FRM.CLIENTE)"
               " inner join FAT_PESSOA_FISICA FPF on (FPF.CLIENTE = FRM.CLIENTE)"
               "  left join VEI_VEICULO VEI on (VEI.EMPRESA = FRM.EMPRESA and VEI.VEICULO = FRM.VEICULO)"
               "  left join OFI_FICHA_SEGUIMENTO FIS on (FIS.CHASSI = VEI.CHASSI)"
               "  left join VEI_MODELO MOD on (MOD.EMPRESA = FRM.EMPRESA and MOD.MODELO = FRM.MODELO)"
               " where FRM.SEQUENCIA = :SEQUENCIA");
  }
  return {};
}

// Fills the operation block that services 60 and 61 both send, so the two requests describe a
// vehicle in the same way. It writes into an object the caller has already allocated, and it keeps
// no reference to the arguments.
void TICarrosMetodosClass::PreencheOperacao(TOperationRequestClassCredLine &Op, const QVariant &Documento,
                                            const QString &Modelo, int AnoModelo, int AnoFabricacao,
                                            const QString &NovoUsado, double pValVeiculo, double pValAcessorios,
                                            double pValEntrada, int Prazo) const {
  // The document travels as a number. A CNPJ has 14 digits, which a double holds exactly, but
  // leading zeros are not kept. A null variant converts to 0.
  const double documento = Documento.toDouble();
  // The kind of seller is not stored anywhere: it is deduced from whether the number passes as a
  // CPF. Whatever fails that check is sent as a company.
  Op.vehicleSellerType = ZynUtils::ValidaCPF(runtime::FloatToStr(documento), false) ? QStringLiteral("PHYSICAL_PERSON")
                                                                                     : QStringLiteral("LEGAL_PERSON");
  Op.vehicleSellerDocument = documento;
  Op.vehicleModel = Modelo;
  Op.vehicleModelYear = AnoModelo;
  Op.vehicleManufactureYear = AnoFabricacao;
  Op.vehicleValue = pValVeiculo;
  Op.accessoriesValue = pValAcessorios;
  Op.upfrontValue = pValEntrada;
  // A term of 0 means none was chosen and becomes 48 instalments; 36 stays 36.
  Op.installments = Prazo == 0 ? 48 : Prazo;
  Op.iofFree = false;
  Op.icmsFree = false;
  Op.ipiFree = false;
  // Only the exact text "N" marks a new vehicle; an empty or different value is sent as used.
  Op.newVehicle = NovoUsado == u"N";
  Op.financeProtectionInsurance = true;
}

namespace {

// The proposal-data query's keys.
std::vector<TParam> ChavesConsulta(const QString &Origem, int pEmpresa, int pRevenda, int pProposta, int pSequencia) {
  if (Origem == u"P") return {{"EMPRESA", pEmpresa}, {"REVENDA", pRevenda}, {"PROPOSTA", pProposta}};
  return {{"SEQUENCIA", pSequencia}};
}

QString Texto(const data::ClientDataSet &d, const char *Campo) {
  return d.FieldByName(QLatin1StringView(Campo)).AsString();
}

// Takes the lookup results for marital status, occupation and profession. An invalid variant gives
// a default-constructed optional, not the one built from nullptr that OpcionalCampo uses for a
// null column.
TOpcional OpcionalDe(const QVariant &v) { return v.isValid() ? TOpcional(v.toString()) : TOpcional(); }

// A column's value as a variant member takes it: null stays null.
TOpcional OpcionalCampo(const data::ClientDataSet &d, const char *Campo) {
  const data::Field &f = d.FieldByName(QLatin1StringView(Campo));
  return f.IsNull() ? TOpcional(nullptr) : TOpcional::DeVariant(f.Value());
}

// Keeps the whole days of a date-time and drops the time of day: 45000.75 becomes 45000. A null
// column becomes day 0, which service 60 later strips from the JSON text.
TData DataDe(const data::ClientDataSet &d, const char *Campo) {
  const data::Field &f = d.FieldByName(QLatin1StringView(Campo));
  return TData{f.IsNull() ? 0 : std::floor(f.AsDateTime())};
}

}  // namespace

// Opens the proposal row in the shared sdsAux1. On true the dataset stays open and the caller must
// read it and close it. On false, for an unknown origin or when no row matches, there is nothing
// left for the caller to close.
bool TICarrosMetodosClass::AbreProposta(const QString &pOrigem, int pEmpresa, int pRevenda, int pProposta,
                                        int pSequencia) {
  const QString consulta = MontaConsultaProposta(pOrigem);
  if (consulta.isEmpty()) return false;
  TSQLDataSet &ds = ds_->sdsAux1;
  Abre(ds, consulta, ChavesConsulta(pOrigem, pEmpresa, pRevenda, pProposta, pSequencia));
  if (!ds.Dados().IsEmpty()) return true;
  ds.Close();
  return false;
}

// Runs in a fixed order: read the row, build the request, close the dataset, send, then store the
// id the bank returned. The returns inside the lambda leave only the lambda, and they end the
// service without a message.
void TICarrosMetodosClass::ICarrosServico60(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, int pProposta,
                                            int pSequencia, const QString &pOrigem, double pValVeiculo,
                                            double pValAcessorios, double pValEntrada, int pPrazo) {
  Servico(QStringLiteral("Informações transação"), FormaErro::Padrao, [&] {
    SetaConexao(pSQLConnection, pEmpresa, pRevenda);
    if (!UsaItau()) return;
    if (!AbreProposta(pOrigem, pEmpresa, pRevenda, pProposta, pSequencia)) return;
    TSQLDataSet &ds = ds_->sdsAux1;
    const data::ClientDataSet &d = ds.Dados();
    const data::Field &autorizado = d.FieldByName(QStringLiteral("CPFCNPJ_AUTORIZADO_CREDLINE"));
    // The accredited document identifies the seller in the operation, so the service stops here,
    // before anything is sent, when it is 0.
    if (autorizado.AsFloat() == 0) {
      const QString origem = pOrigem == u"P"   ? QStringLiteral("Proposta")
                             : pOrigem == u"F" ? QStringLiteral("Formação de preço")
                                               : QString();
      // A price formation is found by its sequence alone, so the row's company and dealership can
      // differ from those of the request. The message names both pairs, to show which registration
      // needs the data and where the request came from.
      const QString msg =
          QuebraLinha +
          QStringLiteral("O CNPJ Credenciado Credline não foi informado na empresa [%1.%2].")
              .arg(Texto(d, "EMPRESA"), Texto(d, "REVENDA")) +
          QuebraLinha + QStringLiteral("Verifique esta informação no cadastro de empresas e revendas aba <iCarros/Itaú>.") +
          QuebraLinha +
          QStringLiteral("Origem da requisição na empresa [%1.%2] - [%3].").arg(pEmpresa).arg(pRevenda).arg(origem);
      // Closed by hand because the throw skips the normal Close further down. The message has to
      // be built first, since it reads fields of this row.
      ds.Close();
      throw runtime::Exception(msg);
    }

    TEnvioServico60Class req;
    req.CNPJ = BuscaDadosRevenda(pEmpresa, pRevenda);
    req.Transacao = std::make_unique<TTransacaoClassCredLine>();
    req.Transacao->id = OpcionalCampo(d, "ID_CREDLINE");
    // The assignment yields the owning pointer, and dereferencing it gives a reference to the new
    // object. req keeps ownership, so cli is valid as long as req lives. The same pattern is used
    // for the spouse and the address.
    auto &cli = *(req.Transacao->client = std::make_unique<TClientClassCredLine>());
    cli.cpf = d.FieldByName(QStringLiteral("CPF")).AsFloat();
    cli.name = Texto(d, "NOME");
    cli.email = Texto(d, "E_MAIL");
    cli.motherName = Texto(d, "NOME_MAE");
    cli.fatherName = Texto(d, "NOME_PAI");
    cli.birthDate = DataDe(d, "DTA_NASCIMENTO");
    cli.nationality = Texto(d, "NACIONALIDADE");
    const QString sexo = Texto(d, "SEXO");
    cli.gender = sexo == u"M"   ? QStringLiteral("MALE")
                 : sexo == u"F" ? QStringLiteral("FEMALE")
                                : QStringLiteral("UNDEFINED");
    cli.graduation = RetornaGrauInstrucao(d.FieldByName(QStringLiteral("FORMACAO_ACADEMICA")).AsInteger());
    // Kept in a variable because it serves twice: as the value sent and as the test for looking up
    // a spouse.
    const QVariant estadoCivil = RetornaEstadoCivil(d.FieldByName(QStringLiteral("ESTADO_CIVIL")).AsInteger());
    cli.maritalStatus = OpcionalDe(estadoCivil);

    // Used for the customer and for the spouse, so both queries must return OCUPACAO, PROFISSAO,
    // EMPREGO_ATUAL, DTA_ADMISSAO and VAL_RENDA_MENSAL under these names.
    const auto profissional = [this](const data::ClientDataSet &o) {
      auto p = std::make_unique<TProfessionalDataClassCredline>();
      p->occupation = OpcionalDe(RetornaOcupacao(o.FieldByName(QStringLiteral("OCUPACAO")).AsString()));
      p->profession = OpcionalDe(RetornaProfissao(o.FieldByName(QStringLiteral("PROFISSAO")).AsString()));
      p->companyName = OpcionalCampo(o, "EMPREGO_ATUAL");
      const data::Field &admissao = o.FieldByName(QStringLiteral("DTA_ADMISSAO"));
      // A missing admission date is passed on as day 0, so RetornaTempoEmpresa receives a number
      // in every case.
      p->companyTime = TOpcional(RetornaTempoEmpresa(admissao.IsNull() ? 0 : admissao.AsDateTime()));
      p->income = o.FieldByName(QStringLiteral("VAL_RENDA_MENSAL")).AsFloat();
      return p;
    };

    if (estadoCivil.toString() == u"MARRIED") {
      // The spouse goes through sdsAux2 because the customer's row in sdsAux1 is still being read;
      // opening this query there would replace it.
      TSQLDataSet &conjuge = ds_->sdsAux2;
      Abre(conjuge,
           QStringLiteral("select CLI.NOME, FPF.CPF, FPF.DTA_NASCIMENTO, FPF.VAL_RENDA_MENSAL,       FPF.OCUPACAO,"
                          "       (select FPR.DES_PROFISSAO          from FAT_PROFISSAO FPR"
                          "         where FPR.PROFISSAO = FPF.PROFISSAO) PROFISSAO,       FPF.EMPREGO_ATUAL,"
                          "       FPF.DTA_ADMISSAO  from FAT_CLIENTE CLI"
                          "  left outer join FAT_PESSOA_FISICA FPF on (FPF.CLIENTE = CLI.CLIENTE)"
                          " where CLI.TIPO_DEPENDENTE = 'C'   and CLI.CLIENTE_TITULAR = :CLIENTE"),
           {{"CLIENTE", d.FieldByName(QStringLiteral("CLIENTE")).AsInteger()}});
      const data::ClientDataSet &c = conjuge.Dados();
      // No dependant of type 'C' leaves maritalPartner unset, even though the customer is sent as
      // married. If several exist, only the current row after opening is used.
      if (!c.IsEmpty()) {
        auto &par = *(cli.maritalPartner = std::make_unique<TMaritalPartnerCredLine>());
        par.fullName = Texto(c, "NOME");
        par.cpf = c.FieldByName(QStringLiteral("CPF")).AsFloat();
        par.incomeTotalValue = c.FieldByName(QStringLiteral("VAL_RENDA_MENSAL")).AsFloat();
        par.birthDate = DataDe(c, "DTA_NASCIMENTO");
        par.professionalData = profissional(c);
      }
      conjuge.Close();
    }

    const QString identidade = Texto(d, "IDENTIDADE");
    // Blank text counts as no document, and then the list stays empty. The test uses the trimmed
    // text, but the number is sent as it is stored.
    if (!identidade.trimmed().isEmpty()) {
      auto doc = std::make_unique<TIdentityDocumentsClassCredLine>();
      doc->documentType = QStringLiteral("RG");
      doc->documentNumber = identidade;
      doc->documentIssuer = TOpcional(RetornaOrgaoExpedidor(Texto(d, "ORGAO_EXPEDIDOR_ID")));
      cli.identityDocuments.push_back(std::move(doc));
    }

    // The query has a single country column, the mobile's, so both phones are sent with it.
    const TOpcional pais = OpcionalCampo(d, "PAIS_CELULAR");
    // A number below 1 means there is no phone, and no entry is added. Landline and mobile are
    // tested separately, so the list holds zero, one or two phones, the landline first.
    if (d.FieldByName(QStringLiteral("TELEFONE")).AsLargeInt() >= 1) {
      auto f = std::make_unique<TPersonalPhonesClassCredLine>();
      f->countryCode = pais;
      f->areaCode = d.FieldByName(QStringLiteral("DDD_TELEFONE")).AsInteger();
      f->number = d.FieldByName(QStringLiteral("TELEFONE")).AsFloat();
      f->extension = d.FieldByName(QStringLiteral("RAMAL")).AsFloat();
      f->phoneType = QStringLiteral("LANDLINE");
      cli.personalPhones.push_back(std::move(f));
    }
    if (d.FieldByName(QStringLiteral("CELULAR")).AsLargeInt() >= 1) {
      auto f = std::make_unique<TPersonalPhonesClassCredLine>();
      f->countryCode = pais;
      f->areaCode = d.FieldByName(QStringLiteral("DDD_CELULAR")).AsInteger();
      f->number = d.FieldByName(QStringLiteral("CELULAR")).AsFloat();
      f->phoneType = QStringLiteral("MOBILE");
      cli.personalPhones.push_back(std::move(f));
    }

    auto &end = *(cli.residentialAddress = std::make_unique<TResidentialAddressClassCredLine>());
    // ENDERECO_MALA equal to 1 selects the delivery address; any other value selects the billing
    // one. The choice holds for every part of the address, so the two are not mixed.
    const bool entrega = d.FieldByName(QStringLiteral("ENDERECO_MALA")).AsInteger() == 1;
    // Builds the column name from the stem and the chosen suffix: "BAIRRO" gives BAIRRO_ENTREGA or
    // BAIRRO_COBRANCA. A new stem therefore needs both columns in kColunasCliente.
    const auto campo = [&](const char *Nome) {
      return Texto(d, (QByteArray(Nome) + (entrega ? "_ENTREGA" : "_COBRANCA")).constData());
    };
    // The postal code is numeric in the row, so it is padded back to eight digits: 1310100 is sent
    // as 01310100.
    end.zipCode = runtime::FormatFloat(
        QStringLiteral("00000000"),
        d.FieldByName(entrega ? QStringLiteral("CEP_ENTREGA") : QStringLiteral("CEP_COBRANCA")).AsFloat());
    end.address = campo("LOGRADOURO");
    end.complement = campo("COMPLEMENTO");
    end.neighborhood = campo("BAIRRO");
    end.city = campo("MUNICIPIO");
    end.state = campo("UF");
    // The customer's own number when there is one: the bank reads the address it is sent. "0" is
    // what a billing address without one has always carried.
    const QString numero = campo("NUMERO").trimmed();
    // A delivery address without a number leaves end.number unassigned; the fallback below is for
    // billing addresses only.
    if (!numero.isEmpty())
      end.number = numero;
    else if (!entrega)
      end.number = QStringLiteral("0");
    end.country = QStringLiteral("BR");

    cli.professionalData = profissional(d);
    cli.professionalData->brazilianCNPJ.Limpa();

    req.Transacao->operationRequest = std::make_unique<TOperationRequestClassCredLine>();
    // autorizado and d refer to the open dataset, so this call must come before ds.Close(). The
    // values and the term are the caller's arguments; the PRAZO column is not used here.
    PreencheOperacao(*req.Transacao->operationRequest, autorizado.Value(), Texto(d, "DES_MODELO"),
                     d.FieldByName(QStringLiteral("ANO_MODELO")).AsInteger(),
                     d.FieldByName(QStringLiteral("ANO_FABRICACAO")).AsInteger(), Texto(d, "NOVO_USADO"), pValVeiculo,
                     pValAcessorios, pValEntrada, pPrazo);
    ds.Close();

    // A date never set is written as the platform's zero day; the bank takes an empty one.
    sPvEnvio = req.AsJSON().remove(QStringLiteral("1899-12-30"));
    sPvRetorno = Integra(60, sPvEnvio);
    // Called before the reply is parsed, so exchanges the bank rejected are passed on too.
    GravaArquivosServico(sPvEnvio, sPvRetorno, 60);
    TRetornoServico60Class resp;
    resp.AssignFromJSON(sPvRetorno);
    // An id is stored only for status "OK" and a non-empty id. Otherwise the method ends with the
    // database unchanged and no message of its own.
    if (!resp.Retorno || resp.Retorno->status != u"OK" || resp.Retorno->id.isEmpty()) return;
    TSQLDataSet &dml = ds_->sdsExecutaDML;
    if (pOrigem == u"P") {
      dml.SetCommandText(QStringLiteral("update VEI_PROPOSTA   set ID_CREDLINE = :ID_CREDLINE where EMPRESA = :EMPRESA"
                                        "   and REVENDA = :REVENDA   and PROPOSTA = :PROPOSTA"));
      // Supplies only the three keys; ID_CREDLINE is not in that list and is set below for both
      // origins.
      UConsultaValor::AtribuiParametros(dml.Params(), ChavesConsulta(pOrigem, pEmpresa, pRevenda, pProposta, pSequencia));
    } else {
      dml.SetCommandText(
          QStringLiteral("update VEI_FORMACAO   set ID_CREDLINE = :ID_CREDLINE where SEQUENCIA = :SEQUENCIA"));
      dml.Params().ParamByName(QStringLiteral("SEQUENCIA")).SetAsInteger(pSequencia);
    }
    dml.Params().ParamByName(QStringLiteral("ID_CREDLINE")).SetAsString(resp.Retorno->id);
    dml.ExecSQL();
  });
}

// Common path of both simulations. The CPF and the model year are checked first, so a request that
// cannot succeed is not sent. pcdsPrazo is rebuilt only after an accepted reply; on the other
// exits its rows stay as they were, and the caller should look at MensagemErro.
void TICarrosMetodosClass::Simula(int pEmpresa, int pRevenda, double CPF, int AnoModelo,
                                  const std::function<void(TEnvioServico61Class &)> &Preenche, double pValVeiculo,
                                  double pValEntrada, data::ClientDataSet &pcdsPrazo, QString &MensagemErro) {
  if (CPF == 0 || !ZynUtils::ValidaCPF(runtime::FloatToStr(CPF), false)) {
    MensagemErro = QStringLiteral("Para realizar a simulação do Itaú é necessário informar o CPF do cliente.");
    return;
  }
  if (!VeiculoFinanciavel(AnoModelo, MensagemErro)) return;
  TEnvioServico61Class req;
  req.CNPJ = BuscaDadosRevenda(pEmpresa, pRevenda);
  req.CPF = CPF;
  // Must exist before Preenche runs, because both callers dereference req.Transacao in it.
  req.Transacao = std::make_unique<TOperationRequestClassCredLine>();
  Preenche(req);
  // The exchange goes through the members sPvEnvio and sPvRetorno, which the next steps read.
  // Another exchange in between would overwrite them.
  Troca(61, req);
  GravaArquivosServico(sPvEnvio, sPvRetorno, 61);
  TRetornoServico61Class resp;
  resp.AssignFromJSON(sPvRetorno);
  // The comparison is case-sensitive: this service answers "Ok", whereas service 60 is checked
  // against "OK".
  if (resp.Retorno && resp.Status && resp.Status->Descricao == u"Ok")
    PreenchePrazos(resp, pEmpresa, pRevenda, pValVeiculo, pValEntrada, pcdsPrazo, MensagemErro);
  else
    MensagemErro = resp.Status ? resp.Status->Descricao : QString();
}

// Turns an accepted reply into one row per financing option, or into messages when it brings no
// options. Resp.Retorno must not be null, which Simula checks. The second case parses sPvRetorno
// again, so that member must still hold the same reply.
void TICarrosMetodosClass::PreenchePrazos(const TRetornoServico61Class &Resp, int pEmpresa, int pRevenda,
                                          double pValVeiculo, double pValEntrada, data::ClientDataSet &pcdsPrazo,
                                          QString &MensagemErro) {
  // The caller's packet keeps its fields and loses its rows.
  if (pcdsPrazo.Active()) pcdsPrazo.EmptyDataSet();
  else pcdsPrazo.CreateDataSet();
  const TFinanceOperationDetailsClass &r = *Resp.Retorno;
  // Fields the caller's dataset lacks are skipped, so a caller may define just the columns it
  // shows.
  const auto define = [&](const char *Campo, const QVariant &v) {
    if (data::Field *f = pcdsPrazo.FindField(QLatin1StringView(Campo))) f->SetValue(v);
  };
  if (!r.financeOperationOptions.empty()) {
    TSQLDataSet &ds = ds_->sdsAux2;
    Abre(ds,
         QStringLiteral("select CLI.CLIENTE,        CLI.NOME,        FIN.REGRA_RETORNO_TAC,        FIN.TAC,"
                        "        FIN.VAL_RET_TAC,        FIN.REGRA_PLUS,        FIN.VAL_PLUS,        FIN.REGRA_SEGURO,"
                        "        FIN.VAL_SEGURO,        FIN.REGRA_OUTROS,        FIN.VAL_OUTROS   from GER_REVENDA REV"
                        "  inner join FAT_FINANCEIRA FIN on (FIN.CLIENTE = REV.ITAU_FINANCEIRA)"
                        "  inner join FAT_CLIENTE CLI on (CLI.CLIENTE = FIN.CLIENTE)"
                        "  where REV.EMPRESA = :EMPRESA   and REV.REVENDA = :REVENDA"),
         {{"EMPRESA", pEmpresa}, {"REVENDA", pRevenda}});
    const data::ClientDataSet &fin = ds.Dados();
    // Without a finance company linked to the dealership the rows are still added, but only with
    // term, down payment, financed amount, instalment and return.
    const bool temFinanceira = !fin.IsEmpty();
    const auto valor = [&](const char *c) { return fin.FieldByName(QLatin1StringView(c)).AsFloat(); };
    const auto regra = [&](const char *c) { return fin.FieldByName(QLatin1StringView(c)).AsString(); };
    // Computed once, outside the loop, because it uses the rebate percentage of the whole reply
    // and not that of an option. With a value of 50000, a down payment of 10000 and a rebate of 2:
    // 40000 * (2 * 1.2 / 100) = 960.
    const double retorno = ZynUtils::Arredonda(
        -2, (r.vehicleValue.ComoReal() - r.upfrontValue.ComoReal()) * (r.vehicleSellerRebatePercent.ComoReal() * 1.2 / 100));
    for (const auto &opcao : r.financeOperationOptions) {
      pcdsPrazo.Append();
      const double financiado = pValVeiculo - pValEntrada;
      // Only the insurance share is rounded before the sum: 35.50 of insurance plus 1200.00 for
      // the vehicle gives 1235.50.
      const double parcela =
          ZynUtils::Arredonda(-2, opcao->financeInsuranceInstallmentValue) + opcao->vehicleInstallmentValue;
      define("PRAZO", opcao->installments);
      define("VAL_ENTRADA", pValEntrada);
      define("VAL_FINANCIADO", financiado);
      define("VAL_PARCELA", parcela);
      define("VAL_RETORNO", retorno);
      if (temFinanceira) {
        const QString tac = regra("REGRA_RETORNO_TAC");
        // Rule "N" gives nothing, "V" takes the amount as it stands, and any other rule is a
        // percentage of the TAC: a TAC of 800 with 25 gives 200.
        const double retTac = tac == u"N" ? 0 : tac == u"V" ? valor("VAL_RET_TAC") : valor("TAC") * valor("VAL_RET_TAC") / 100;
        // Here "V" is also a fixed amount, but the percentage applies to the financed amount, not
        // to the TAC: 1.5 on 40000 gives 600.
        const auto porRegra = [&](const char *Regra, const char *Valor) {
          return regra(Regra) == u"V" ? valor(Valor) : financiado * valor(Valor) / 100;
        };
        define("FINANCEIRA", fin.FieldByName(QStringLiteral("CLIENTE")).Value());
        define("NOME", fin.FieldByName(QStringLiteral("NOME")).Value());
        define("TAC", valor("TAC"));
        define("VAL_RET_TAC", retTac);
        define("VAL_PLUS", porRegra("REGRA_PLUS", "VAL_PLUS"));
        define("VAL_SEGURO", porRegra("REGRA_SEGURO", "VAL_SEGURO"));
        define("VAL_OUTROS", porRegra("REGRA_OUTROS", "VAL_OUTROS"));
        define("TABELA_RETORNO", opcao->vehicleSellerRebatePercent);
        // The guard avoids dividing by a zero vehicle value. 10000 down on 50000 gives 20.
        define("PERCENTUAL_ENTRADA", pValVeiculo <= 0 ? 0.0 : ZynUtils::Arredonda(0, pValEntrada / pValVeiculo * 100));
        // The factor is the instalment per unit financed: 1235.50 / 40000 = 0.0308875. The
        // division is made only for a positive financed amount.
        define("FATOR_PRESTACOES",
               financiado <= 0 ? (opcao->installments != 0 ? 1 / opcao->installments : 0.0) : parcela / financiado);
      }
      pcdsPrazo.Post();
    }
    ds.Close();
  } else {
    // The same reply text is read a second time into another class, whose Retorno carries the list
    // of errors.
    TRetornoErroServico61Class erros;
    erros.AssignFromJSON(sPvRetorno);
    if (erros.Retorno)
      for (const auto &e : erros.Retorno->errors) {
        // Entries without an error code are passed over, even if they bring a message.
        if (!e || e->errorCode.ComoTexto().trimmed().isEmpty()) continue;
        const QString mensagem = e->message.ComoTexto();
        // Shortens the bank's message by cutting first at '-' and then at ':'. A message not built
        // that way can leave nothing, and then the whole text is used. Each text is appended on
        // its own line, so several errors are all kept.
        QString t = ZynUtils::ExtraiCampo(ZynUtils::ExtraiCampo(mensagem, 3, u'-'), 1, u':');
        if (t.trimmed().isEmpty()) t = mensagem;
        if (!t.trimmed().isEmpty()) MensagemErro += t + QuebraLinha;
      }
  }
  // Appending leaves the cursor on the last row; the caller gets the dataset positioned at the
  // first.
  pcdsPrazo.First();
}

// Simulates from a stored proposal or price formation. The term comes from the row's PRAZO column,
// while the monetary values are the caller's. An early return leaves MensagemErro as the caller
// passed it, because it is cleared only once a row has been found.
void TICarrosMetodosClass::ICarrosServico61(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, int pProposta,
                                            int pSequencia, const QString &pOrigem, double pValVeiculo,
                                            double pValAcessorios, double pValEntrada, data::ClientDataSet &pcdsPrazo,
                                            QString &MensagemErro) {
  Servico(QStringLiteral("Simulação Transação Credline"), FormaErro::SemCausa, [&] {
    SetaConexao(pSQLConnection, pEmpresa, pRevenda);
    if (!UsaItau()) return;
    if (!AbreProposta(pOrigem, pEmpresa, pRevenda, pProposta, pSequencia)) return;
    TSQLDataSet &ds = ds_->sdsAux1;
    const data::ClientDataSet &d = ds.Dados();
    MensagemErro.clear();
    // Everything needed is copied to locals before ds.Close(), since d refers to the dataset. The
    // lambda given to Simula then works on these copies.
    const double cpf = d.FieldByName(QStringLiteral("CPF")).AsFloat();
    const QVariant documento = d.FieldByName(QStringLiteral("CPFCNPJ_AUTORIZADO_CREDLINE")).Value();
    const QString modelo = Texto(d, "DES_MODELO");
    const int anoModelo = d.FieldByName(QStringLiteral("ANO_MODELO")).AsInteger();
    const int anoFabricacao = d.FieldByName(QStringLiteral("ANO_FABRICACAO")).AsInteger();
    const QString novoUsado = Texto(d, "NOVO_USADO");
    const int prazo = d.FieldByName(QStringLiteral("PRAZO")).AsInteger();
    ds.Close();
    Simula(pEmpresa, pRevenda, cpf, anoModelo,
           [&](TEnvioServico61Class &req) {
             // The captures are by reference, which holds because Simula calls the function before
             // it returns and does not store it.
             PreencheOperacao(*req.Transacao, documento, modelo, anoModelo, anoFabricacao, novoUsado, pValVeiculo,
                              pValAcessorios, pValEntrada, prazo);
           },
           pValVeiculo, pValEntrada, pcdsPrazo, MensagemErro);
  });
}

// Simulates with vehicle data given by the caller, with no proposal behind it. Three short queries
// fetch the CPF, the seller's document and the model name. They share sdsAux1, so each value is
// copied and the dataset closed before the next one opens.
void TICarrosMetodosClass::ICarrosSimulacao61(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, int pCliente,
                                              int pAnoFabricacao, int pAnoModelo, int pPrazo,
                                              const QString &pCodModelo, const QString &pNovoUsado, double pValVeiculo,
                                              double pValAcessorios, double pValEntrada,
                                              data::ClientDataSet &pcdsPrazo, QString &MensagemErro) {
  Servico(QStringLiteral("Simulação Transação Credline"), FormaErro::SemCausa, [&] {
    SetaConexao(pSQLConnection, pEmpresa, pRevenda);
    if (!UsaItau()) return;
    TSQLDataSet &ds = ds_->sdsAux1;
    Abre(ds, QStringLiteral("select CPF from FAT_PESSOA_FISICA where CLIENTE = :CLIENTE"),
         {{"CLIENTE", pCliente}});
    // A customer with no personal record gives 0, which Simula answers with the message asking for
    // the CPF.
    const double cpf = ds.Dados().IsEmpty() ? 0 : ds.Dados().FieldByName(QStringLiteral("CPF")).AsFloat();
    ds.Close();
    MensagemErro.clear();
    Abre(ds,
         QStringLiteral("select CPFCNPJ_AUTORIZADO_CREDLINE from GER_REVENDA  where EMPRESA = :EMPRESA"
                        "   and REVENDA = :REVENDA"),
         {{"EMPRESA", pEmpresa}, {"REVENDA", pRevenda}});
    const QVariant documento =
        ds.Dados().IsEmpty() ? QVariant(0) : ds.Dados().FieldByName(QStringLiteral("CPFCNPJ_AUTORIZADO_CREDLINE")).Value();
    ds.Close();
    Abre(ds,
         QStringLiteral("select VMD.DES_MODELO, MAR.NOME_MARCA   from VEI_MODELO VMD,        VEI_FAMILIA FAM,"
                        "        GER_MARCA MAR  where VMD.EMPRESA = FAM.EMPRESA    and VMD.FAMILIA = FAM.FAMILIA"
                        "    and FAM.MARCA   = MAR.MARCA    and VMD.EMPRESA = :EMPRESA   and VMD.MODELO  = :MODELO"),
         {{"EMPRESA", pEmpresa}, {"MODELO", pCodModelo}});
    // An unknown model code, or one whose family has no brand, leaves the name empty and the
    // simulation goes on.
    const QString modelo = ds.Dados().IsEmpty() ? QString() : Texto(ds.Dados(), "DES_MODELO");
    ds.Close();
    Simula(pEmpresa, pRevenda, cpf, pAnoModelo,
           [&](TEnvioServico61Class &req) {
             PreencheOperacao(*req.Transacao, documento, modelo, pAnoModelo, pAnoFabricacao, pNovoUsado, pValVeiculo,
                              pValAcessorios, pValEntrada, pPrazo);
           },
           pValVeiculo, pValEntrada, pcdsPrazo, MensagemErro);
  });
}

// Returns true only when the bank's analysis holds the requested operation. On false the output
// values are untouched. A non-empty MensagemErro tells a refused query from a transaction without
// analysis only if the caller cleared it beforehand, since this method does not.
bool TICarrosMetodosClass::ICarrosServico62(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda,
                                            const QString &pTransacaoID, double &pValVeiculo, double &pValAcessorios,
                                            double &pValEntrada, double &pValParcela, double &pValRetFinanceiro,
                                            int &pPrazo, bool &pContratoEmitido, QString &pTabRetorno,
                                            QString &pPropostaItau, QString &pSituacao, QString &MensagemErro) {
  // Lives outside the lambda because a return inside it ends only the lambda and cannot carry the
  // answer.
  bool resultado = false;
  Servico(QStringLiteral("Consulta Dados Credline"), FormaErro::Padrao, [&] {
    SetaConexao(pSQLConnection, pEmpresa, pRevenda);
    if (!UsaICarros()) return;
    TEnvioServico62Class req;
    req.CNPJ = BuscaDadosRevenda(pEmpresa, pRevenda);
    req.TransacaoID = pTransacaoID;
    Troca(62, req);
    // Takes the null member out of the text before parsing, so the analysis is simply absent and
    // the check further down ends with false. The match is literal: it needs the leading comma and
    // no spaces.
    sPvRetorno.remove(QStringLiteral(",\"transactionCreditAnalysis\":null"));
    GravaArquivosServico(sPvEnvio, sPvRetorno, 62);
    TRetornoServico62Class resp;
    resp.AssignFromJSON(sPvRetorno);
    if (!resp.Retorno || !resp.Status || resp.Status->Descricao != u"Ok") {
      // Gives the code and description, such as "5 - text", or a bare "0 - " when the reply has no
      // status at all.
      MensagemErro = resp.Status ? QString::number(resp.Status->Codigo) + QStringLiteral(" - ") + resp.Status->Descricao
                                 : QStringLiteral("0 - ");
      return;
    }
    const auto &analise = resp.Retorno->transactionCreditAnalysis;
    if (!analise || !analise->creditAnalysisMap || !analise->creditAnalysisMap->ITAU) return;
    const TITAUClass &itau = *analise->creditAnalysisMap->ITAU;
    // Without the operation the bank was asked for there are no values to read: answered as a
    // transaction not yet analysed, not as a vehicle of value 0 in 0 instalments.
    if (!itau.financeOperationRequested) return;
    resultado = true;
    const TRetFinanceOperationRequestedClass &r = *itau.financeOperationRequested;
    pValVeiculo = r.vehicleValue.ComoReal();
    // No accessories value is read from the reply, so the caller's variable is reset to 0.
    pValAcessorios = 0;
    pValEntrada = r.upfrontValue.ComoReal();
    pPrazo = int(r.installments.ComoInteiro());
    // The table is the rebate percentage times ten, as text: 1.2 becomes "12".
    pTabRetorno = runtime::FloatToStr(ZynUtils::Arredonda(-2, r.vehicleSellerRebatePercent.ComoReal() * 10));
    pPropostaItau = itau.bankTransactionId.ComoTexto();
    pContratoEmitido = itau.contractEmmitted.ComoBooleano();
    pSituacao = itau.status.ComoTexto();
    // The reply lists several terms, and only the one equal to the requested number of instalments
    // supplies the instalment and the return. Without a match both keep the values the caller
    // passed in.
    for (const auto &opcao : r.financeOperationOptions) {
      if (!opcao || opcao->installments != r.installments.ComoReal()) continue;
      pValParcela = ZynUtils::Arredonda(-2, opcao->financeInsuranceInstallmentValue) + opcao->vehicleInstallmentValue;
      // Uses the percentage of the matching option: (50000 - 10000) * 2 / 100 = 800.
      pValRetFinanceiro =
          ZynUtils::Arredonda(-2, (pValVeiculo - pValEntrada) * opcao->vehicleSellerRebatePercent / 100);
    }
  });
  return resultado;
}

}  // namespace ICarros
