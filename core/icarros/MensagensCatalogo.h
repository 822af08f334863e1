/*
 * Declares the message records as plain data: public members with a start value, then one
 * ICARROS_MENSAGEM line that names the class and lists those members. Each service has a TEnvio
 * class for the request and a TRetorno class for the answer, which pairs a TStatusClass with the
 * payload, if there is one. Nested records are held by unique_ptr and lists of records by vectors
 * of unique_ptr, so a message owns its whole tree, frees it when destroyed, and cannot be copied
 * once it has such a member. A nested class is declared before the class that holds it.
 */
#pragma once
// Messages of the iCarros services 0 to 21 (catalogue, prices, dealers and plans, ads and
// their pictures, leads) and the status and error records that every service shares.
// Each class is its field table: members in the order they are written, names spelled exactly
// as the services spell them.
#include "core/icarros/RegrasICarros.h"

namespace ICarros {

// ---- Common records

class TStatusClass : public TMensagemICarros {
 public:
  // Starts at 0, so a fresh record cannot be told from one filled with 0. Test the answer's Status
  // pointer before reading the code.
  qint32 Codigo = 0;
  QString Descricao;
  QString Versao;
  // A new member has to be added here as well as declared above: one that is declared but left out
  // still compiles, yet stays out of the table and so out of the message.
  ICARROS_MENSAGEM(TStatusClass, Codigo, Descricao, Versao)
};

// The client's error record: a failed service keeps it, written as JSON, as its answer text.
class TErroProcessoClass : public TMensagemICarros {
 public:
  QString Erro;
  ICARROS_MENSAGEM(TErroProcessoClass, Erro)
};

// ---- Service 0: proxy address ("Configura endereço do proxy")

class TEnvioServico0Class : public TMensagemICarros {
 public:
  QString NovoEndereco;
  ICARROS_MENSAGEM(TEnvioServico0Class, NovoEndereco)
};

// The answer is a status and nothing else, so the outcome can only be read from it. The pointer
// starts null and has to be tested before use.
class TRetornoServico0Class : public TMensagemICarros {
 public:
  std::unique_ptr<TStatusClass> Status;
  ICARROS_MENSAGEM(TRetornoServico0Class, Status)
};

// ---- Service 1: credentials ("Envia Credenciais")

class TCredenciaisClass : public TMensagemICarros {
 public:
  QString CNPJ;
  QString Password;
  QString Username;
  // The second user and password pair. In both pairs the password is declared before its user
  // name, so fill them by name and not by position.
  QString PasswordF;
  QString UsernameF;
  ICARROS_MENSAGEM(TCredenciaisClass, CNPJ, Password, Username, PasswordF, UsernameF)
};

// The CNPJ travels inside the credentials here, while the requests of services 2 to 21 carry it as
// a member of their own. A request whose Credenciais was never created therefore has no CNPJ at
// all.
class TEnvioServico1Class : public TMensagemICarros {
 public:
  std::unique_ptr<TCredenciaisClass> Credenciais;
  ICARROS_MENSAGEM(TEnvioServico1Class, Credenciais)
};

class TRetornoServico1Class : public TMensagemICarros {
 public:
  std::unique_ptr<TStatusClass> Status;
  ICARROS_MENSAGEM(TRetornoServico1Class, Status)
};

// ---- Service 2: colours ("Obtém Cores")

class TEnvioServico2Class : public TMensagemICarros {
 public:
  QString CNPJ;
  ICARROS_MENSAGEM(TEnvioServico2Class, CNPJ)
};

// Fuels, brands and transmissions have this same id and name shape, but each is a separate class
// with its own table, so a helper that reads all four has to be a template.
class TCoresClass : public TMensagemICarros {
 public:
  qint32 id = 0;
  QString nome;
  ICARROS_MENSAGEM(TCoresClass, id, nome)
};

class TRetornoServico2Class : public TMensagemICarros {
 public:
  // Starts empty, so an empty list alone does not show whether the service failed or had nothing
  // to return; Status has to be looked at as well. This holds for the list answers of the other
  // services too.
  std::vector<std::unique_ptr<TCoresClass>> Cores;
  std::unique_ptr<TStatusClass> Status;
  ICARROS_MENSAGEM(TRetornoServico2Class, Cores, Status)
};

// ---- Service 3: accessories ("Obtém Acessórios")

class TEnvioServico3Class : public TMensagemICarros {
 public:
  QString CNPJ;
  QString Segmento;
  ICARROS_MENSAGEM(TEnvioServico3Class, CNPJ, Segmento)
};

// The members of this record begin in lower case while the answer that holds it uses Acessorios
// and Status. The two levels are spelled by different conventions, so do not even them out.
class TAcessoriosClass : public TMensagemICarros {
 public:
  QString categoria;
  bool disponivelCatalogo = false;
  qint32 id = 0;
  QString nome;
  ICARROS_MENSAGEM(TAcessoriosClass, categoria, disponivelCatalogo, id, nome)
};

class TRetornoServico3Class : public TMensagemICarros {
 public:
  std::vector<std::unique_ptr<TAcessoriosClass>> Acessorios;
  std::unique_ptr<TStatusClass> Status;
  ICARROS_MENSAGEM(TRetornoServico3Class, Acessorios, Status)
};

// ---- Service 4: fuels ("Obtém Combustíveis")

class TEnvioServico4Class : public TMensagemICarros {
 public:
  QString CNPJ;
  ICARROS_MENSAGEM(TEnvioServico4Class, CNPJ)
};

class TCombustiveisClass : public TMensagemICarros {
 public:
  qint32 id = 0;
  QString nome;
  ICARROS_MENSAGEM(TCombustiveisClass, id, nome)
};

class TRetornoServico4Class : public TMensagemICarros {
 public:
  std::vector<std::unique_ptr<TCombustiveisClass>> Combustiveis;
  std::unique_ptr<TStatusClass> Status;
  ICARROS_MENSAGEM(TRetornoServico4Class, Combustiveis, Status)
};

// ---- Service 5: brands ("Obtém Marcas")

class TEnvioServico5Class : public TMensagemICarros {
 public:
  QString CNPJ;
  QString Segmento;
  ICARROS_MENSAGEM(TEnvioServico5Class, CNPJ, Segmento)
};

class TMarcasClass : public TMensagemICarros {
 public:
  qint32 id = 0;
  QString nome;
  ICARROS_MENSAGEM(TMarcasClass, id, nome)
};

class TRetornoServico5Class : public TMensagemICarros {
 public:
  std::vector<std::unique_ptr<TMarcasClass>> Marcas;
  std::unique_ptr<TStatusClass> Status;
  ICARROS_MENSAGEM(TRetornoServico5Class, Marcas, Status)
};

// ---- Service 6: models ("Obtém Modelos")

class TEnvioServico6Class : public TMensagemICarros {
 public:
  QString CNPJ;
  QString Segmento;
  ICARROS_MENSAGEM(TEnvioServico6Class, CNPJ, Segmento)
};

class TModelosClass : public TMensagemICarros {
 public:
  qint32 id = 0;
  // A double holds whole numbers exactly up to 2^53, far beyond the qint32 limit of 2147483647.
  // The versions (ModeloImagemVersao) and the dealers (imagemVersao) keep this value in the same
  // type.
  double imagemVersao = 0;
  qint32 marcaId = 0;
  // Stands beside marcaId, so a model can be shown with its brand without a search in the list of
  // service 5.
  QString marcaNome;
  QString nome;
  ICARROS_MENSAGEM(TModelosClass, id, imagemVersao, marcaId, marcaNome, nome)
};

class TRetornoServico6Class : public TMensagemICarros {
 public:
  std::vector<std::unique_ptr<TModelosClass>> Modelos;
  std::unique_ptr<TStatusClass> Status;
  ICARROS_MENSAGEM(TRetornoServico6Class, Modelos, Status)
};

// ---- Service 7: transmissions ("Obtém Transmissões (Câmbio)")

class TEnvioServico7Class : public TMensagemICarros {
 public:
  QString CNPJ;
  ICARROS_MENSAGEM(TEnvioServico7Class, CNPJ)
};

class TTransmissoesClass : public TMensagemICarros {
 public:
  qint32 id = 0;
  QString nome;
  ICARROS_MENSAGEM(TTransmissoesClass, id, nome)
};

// Status comes before the list here and in service 8, but after it in services 2 to 6. The members
// of these answers run alphabetically, and Transmissoes and Versoes sort after Status.
class TRetornoServico7Class : public TMensagemICarros {
 public:
  std::unique_ptr<TStatusClass> Status;
  std::vector<std::unique_ptr<TTransmissoesClass>> Transmissoes;
  ICARROS_MENSAGEM(TRetornoServico7Class, Status, Transmissoes)
};

// ---- Service 8: versions ("Obtém Versões")

class TEnvioServico8Class : public TMensagemICarros {
 public:
  QString CNPJ;
  QString Segmento;
  // Versions are requested for one brand; 0 means that none was set. The spelling is MarcaID here
  // but MarcaId in the TVersoesClass records that come back.
  qint32 MarcaID = 0;
  ICARROS_MENSAGEM(TEnvioServico8Class, CNPJ, Segmento, MarcaID)
};

class TVersoesClass : public TMensagemICarros {
 public:
  qint32 AnoFinal = 0;
  qint32 AnoInicial = 0;
  bool EmLinha = false;
  QString FipeId;
  // Two independent lists of text. Nothing in the record ties an entry of Fotos to the entry of
  // FotosWithVersion at the same index, nor makes the lists equally long.
  QStringList Fotos;
  QStringList FotosWithVersion;
  qint32 Id = 0;
  qint32 MarcaId = 0;
  qint32 ModeloId = 0;
  double ModeloImagemVersao = 0;
  qint32 MolicarId = 0;
  QString Nome;
  // Plain numbers held by value, unlike the lists of records, so there are no null entries to test
  // for.
  std::vector<qint32> Opcionais;
  double PrecoZeroKm = 0;
  ICARROS_MENSAGEM(TVersoesClass, AnoFinal, AnoInicial, EmLinha, FipeId, Fotos, FotosWithVersion, Id, MarcaId,
                   ModeloId, ModeloImagemVersao, MolicarId, Nome, Opcionais, PrecoZeroKm)
};

class TRetornoServico8Class : public TMensagemICarros {
 public:
  std::unique_ptr<TStatusClass> Status;
  std::vector<std::unique_ptr<TVersoesClass>> Versoes;
  ICARROS_MENSAGEM(TRetornoServico8Class, Status, Versoes)
};

// ---- Service 9: ad providers ("Obtém Provedores de Publicidade")

class TEnvioServico9Class : public TMensagemICarros {
 public:
  QString CNPJ;
  ICARROS_MENSAGEM(TEnvioServico9Class, CNPJ)
};

class TProvedoresClass : public TMensagemICarros {
 public:
  // The only feature that has a name here, although TPublishesClass has three feature flags and
  // TDealerPublishPlansClass three feature quantities. The priorities do match the plans: five
  // names for five quantities.
  QString Feature1Name;
  qint32 Id = 0;
  QString Name;
  QString Priority1Name;
  QString Priority2Name;
  QString Priority3Name;
  QString Priority4Name;
  QString Priority5Name;
  QString Segmento;
  ICARROS_MENSAGEM(TProvedoresClass, Feature1Name, Id, Name, Priority1Name, Priority2Name, Priority3Name,
                   Priority4Name, Priority5Name, Segmento)
};

class TRetornoServico9Class : public TMensagemICarros {
 public:
  std::vector<std::unique_ptr<TProvedoresClass>> Provedores;
  std::unique_ptr<TStatusClass> Status;
  ICARROS_MENSAGEM(TRetornoServico9Class, Provedores, Status)
};

// ---- Service 10: prices of a version, year and mileage ("Obtém Preços de um determinado modelo/ano/km")

class TEnvioServico10Class : public TMensagemICarros {
 public:
  qint32 Ano = 0;
  QString CNPJ;
  qint32 Km = 0;
  QString UF;
  // A double, where the Id of TVersoesClass is a qint32. The conversion is exact in this
  // direction; going back needs a cast.
  double VersaoID = 0;
  ICARROS_MENSAGEM(TEnvioServico10Class, Ano, CNPJ, Km, UF, VersaoID)
};

class TCotacaoBrasilClass : public TMensagemICarros {
 public:
  qint32 anoModelo = 0;
  bool hasMassaCritica = false;
  double precoFipe = 0;
  double precoMaximo = 0;
  double precoMedio = 0;
  double precoMinimo = 0;
  double totalAnuncios = 0;
  QString ufId;
  double versaoId = 0;
  ICARROS_MENSAGEM(TCotacaoBrasilClass, anoModelo, hasMassaCritica, precoFipe, precoMaximo, precoMedio,
                   precoMinimo, totalAnuncios, ufId, versaoId)
};

// Has the members of TCotacaoBrasilClass, in the same order and of the same types. They are
// unrelated classes all the same, so a member added to one has to be added to the other by hand if
// both are to carry it.
class TCotacaoUFClass : public TMensagemICarros {
 public:
  qint32 anoModelo = 0;
  bool hasMassaCritica = false;
  double precoFipe = 0;
  double precoMaximo = 0;
  double precoMedio = 0;
  double precoMinimo = 0;
  double totalAnuncios = 0;
  QString ufId;
  double versaoId = 0;
  ICARROS_MENSAGEM(TCotacaoUFClass, anoModelo, hasMassaCritica, precoFipe, precoMaximo, precoMedio,
                   precoMinimo, totalAnuncios, ufId, versaoId)
};

class TPrecosClass : public TMensagemICarros {
 public:
  qint32 anoModelo = 0;
  // The two quotations are separate pointers and either can be null without the other, so test
  // each. Both repeat anoModelo, precoFipe, ufId and versaoId of the outer record, and nothing
  // here keeps the two levels equal.
  std::unique_ptr<TCotacaoBrasilClass> cotacaoBrasil;
  std::unique_ptr<TCotacaoUFClass> cotacaoUF;
  double precoFipe = 0;
  QString ufId;
  double versaoId = 0;
  bool zeroKm = false;
  ICARROS_MENSAGEM(TPrecosClass, anoModelo, cotacaoBrasil, cotacaoUF, precoFipe, ufId, versaoId, zeroKm)
};

class TRetornoServico10Class : public TMensagemICarros {
 public:
  std::unique_ptr<TPrecosClass> Precos;
  std::unique_ptr<TStatusClass> Status;
  ICARROS_MENSAGEM(TRetornoServico10Class, Precos, Status)
};

// ---- Service 11: dealers and their plans ("Obtém Dealers")

class TEnvioServico11Class : public TMensagemICarros {
 public:
  QString CNPJ;
  ICARROS_MENSAGEM(TEnvioServico11Class, CNPJ)
};

// The quantities are flat members and not a list, so code that needs priority n has to pick the
// member by name. They start at 0, which makes a quantity that was never filled look like a plan
// with none.
class TDealerPublishPlansClass : public TMensagemICarros {
 public:
  qint32 id = 0;
  qint32 dealerId = 0;
  qint32 publishProviderId = 0;
  bool zeroKm = false;
  qint32 priority1Qty = 0;
  qint32 priority2Qty = 0;
  qint32 priority3Qty = 0;
  qint32 priority4Qty = 0;
  qint32 priority5Qty = 0;
  qint32 feature1Qty = 0;
  qint32 feature2Qty = 0;
  qint32 feature3Qty = 0;
  ICARROS_MENSAGEM(TDealerPublishPlansClass, id, dealerId, publishProviderId, zeroKm, priority1Qty,
                   priority2Qty, priority3Qty, priority4Qty, priority5Qty, feature1Qty, feature2Qty,
                   feature3Qty)
};

class TDealersClass : public TMensagemICarros {
 public:
  qint32 id = 0;
  QString name;
  // Numeric, unlike the CNPJ text of the requests, so leading zeros are lost: 01234567000189 is
  // held as 1234567000189. Pad it to 14 digits before comparing it with a request's CNPJ. Fourteen
  // digits stay well inside the range a double holds exactly.
  double cnpj = 0;
  QString phone;
  double latitude = 0;
  double longitude = 0;
  QString address;
  // A number, while estate next to it is text. A city name cannot be stored here.
  double city = 0;
  QString estate;
  double imagemVersao = 0;
  std::vector<std::unique_ptr<TDealerPublishPlansClass>> dealerPublishPlans;
  // One string despite the plural name, not a QStringList, so code that wants single segments has
  // to split it.
  QString segments;
  ICARROS_MENSAGEM(TDealersClass, id, name, cnpj, phone, latitude, longitude, address, city, estate,
                   imagemVersao, dealerPublishPlans, segments)
};

class TRetornoServico11Class : public TMensagemICarros {
 public:
  std::vector<std::unique_ptr<TDealersClass>> Dealers;
  std::unique_ptr<TStatusClass> Status;
  ICARROS_MENSAGEM(TRetornoServico11Class, Dealers, Status)
};

// ---- Service 12: the dealer's ads ("Obtém Anúncios")

class TEnvioServico12Class : public TMensagemICarros {
 public:
  QString CNPJ;
  qint32 DealerID = 0;
  ICARROS_MENSAGEM(TEnvioServico12Class, CNPJ, DealerID)
};

// Used in both directions: inside the ads read by service 12 and inside the ad sent by services 13
// and 16. A change to its members alters the requests as well as the answers.
class TPublishesClass : public TMensagemICarros {
 public:
  bool feature1 = false;
  bool feature2 = false;
  bool feature3 = false;
  qint32 planId = 0;
  double priority = 0;
  ICARROS_MENSAGEM(TPublishesClass, feature1, feature2, feature3, planId, priority)
};

// The ad as it is read. The ad that is sent is TAnuncioClass, which differs in spelling, in some
// types and in the members it has.
class TAnunciosClass : public TMensagemICarros {
 public:
  qint32 ColorId = 0;
  double CreationDate = 0;
  qint32 DealerId = 0;
  double Doors = 0;
  std::vector<double> EquipmentsIds;
  qint32 FuelId = 0;
  qint32 Id = 0;
  qint32 Km = 0;
  double LastUpdate = 0;
  qint32 ModelYear = 0;
  // Picture identifiers are text in this list, while the request of service 18 takes ImagemID as a
  // qint32.
  QStringList PhotosIds;
  QString Plate;
  double Price = 0;
  double PriceResale = 0;
  qint32 ProductionYear = 0;
  std::vector<std::unique_ptr<TPublishesClass>> Publishes;
  QString Text;
  qint32 TrimId = 0;
  ICARROS_MENSAGEM(TAnunciosClass, ColorId, CreationDate, DealerId, Doors, EquipmentsIds, FuelId, Id, Km,
                   LastUpdate, ModelYear, PhotosIds, Plate, Price, PriceResale, ProductionYear, Publishes,
                   Text, TrimId)
};

class TRetornoServico12Class : public TMensagemICarros {
 public:
  std::vector<std::unique_ptr<TAnunciosClass>> Anuncios;
  std::unique_ptr<TStatusClass> Status;
  ICARROS_MENSAGEM(TRetornoServico12Class, Anuncios, Status)
};

// ---- Services 13 and 16: send a new ad, change an ad ("Envia Anúncio")

class TAnuncioClass : public TMensagemICarros {
 public:
  // The sent form of TAnunciosClass: the same members with a lower-case first letter, without
  // CreationDate, LastUpdate and PhotosIds. Here doors and equipmentsIds are qint32, there
  // doubles, so a received ad has to be copied member by member with a conversion, for example
  // Doors 4.0 to doors 4. The publishes records are owned by pointer and have to be moved or
  // rebuilt, not assigned.
  qint32 colorId = 0;
  qint32 dealerId = 0;
  qint32 doors = 0;
  std::vector<qint32> equipmentsIds;
  qint32 fuelId = 0;
  qint32 id = 0;
  qint32 km = 0;
  qint32 modelYear = 0;
  QString plate;
  double price = 0;
  double priceResale = 0;
  qint32 productionYear = 0;
  std::vector<std::unique_ptr<TPublishesClass>> publishes;
  QString text;
  qint32 trimId = 0;
  ICARROS_MENSAGEM(TAnuncioClass, colorId, dealerId, doors, equipmentsIds, fuelId, id, km, modelYear, plate,
                   price, priceResale, productionYear, publishes, text, trimId)
};

// The dealer appears twice, as DealerID here and as dealerId inside the ad. Nothing links the two,
// so whoever fills the request has to set both.
class TEnvioServico13Class : public TMensagemICarros {
 public:
  std::unique_ptr<TAnuncioClass> Anuncio;
  QString CNPJ;
  qint32 DealerID = 0;
  ICARROS_MENSAGEM(TEnvioServico13Class, Anuncio, CNPJ, DealerID)
};

class TRetornoServico13Class : public TMensagemICarros {
 public:
  QString Retorno;
  std::unique_ptr<TStatusClass> Status;
  ICARROS_MENSAGEM(TRetornoServico13Class, Retorno, Status)
};

// Has the same members as the request that sends a new ad; only the class tells a change from a
// creation. There is no AnuncioID at this level, so the ad to change can be named only by the id
// inside Anuncio.
class TEnvioServico16Class : public TMensagemICarros {
 public:
  std::unique_ptr<TAnuncioClass> Anuncio;
  QString CNPJ;
  qint32 DealerID = 0;
  ICARROS_MENSAGEM(TEnvioServico16Class, Anuncio, CNPJ, DealerID)
};

class TRetornoServico16Class : public TMensagemICarros {
 public:
  QString Retorno;
  std::unique_ptr<TStatusClass> Status;
  ICARROS_MENSAGEM(TRetornoServico16Class, Retorno, Status)
};

// ---- Services 14 and 15: delete an ad, ad information ("Exclui Anúncio", "Informações Anúncio")

class TEnvioServico14Class : public TMensagemICarros {
 public:
  qint32 AnuncioID = 0;
  QString CNPJ;
  qint32 DealerID = 0;
  ICARROS_MENSAGEM(TEnvioServico14Class, AnuncioID, CNPJ, DealerID)
};

class TRetornoServico14Class : public TMensagemICarros {
 public:
  QString Retorno;
  std::unique_ptr<TStatusClass> Status;
  ICARROS_MENSAGEM(TRetornoServico14Class, Retorno, Status)
};

// Member for member the same as the deletion request of service 14. Only the class separates
// reading an ad from deleting it, so take care when copying code between the two.
class TEnvioServico15Class : public TMensagemICarros {
 public:
  qint32 AnuncioID = 0;
  QString CNPJ;
  qint32 DealerID = 0;
  ICARROS_MENSAGEM(TEnvioServico15Class, AnuncioID, CNPJ, DealerID)
};

// The information arrives as text in Retorno and not as a TAnunciosClass, so a caller that needs
// single values has to parse it.
class TRetornoServico15Class : public TMensagemICarros {
 public:
  QString Retorno;
  std::unique_ptr<TStatusClass> Status;
  ICARROS_MENSAGEM(TRetornoServico15Class, Retorno, Status)
};

// ---- Services 17 to 19: ad pictures ("Envia Imagem Anúncio", "Exclui Imagem de Anúncio", "Ordena Imagens")

class TImagemClass : public TMensagemICarros {
 public:
  // Being a QString it cannot take raw picture bytes: they have to be put into a text encoding
  // first.
  QString conteudo;
  QString mimetype;
  ICARROS_MENSAGEM(TImagemClass, conteudo, mimetype)
};

class TEnvioServico17Class : public TMensagemICarros {
 public:
  qint32 AnuncioID = 0;
  QString CNPJ;
  qint32 DealerID = 0;
  // One picture for each request, so an ad with five pictures takes five requests.
  std::unique_ptr<TImagemClass> Imagem;
  ICARROS_MENSAGEM(TEnvioServico17Class, AnuncioID, CNPJ, DealerID, Imagem)
};

class TRetornoServico17Class : public TMensagemICarros {
 public:
  // A number here, while services 13 to 16, 18 and 19 return text under the same name. It starts
  // at 0, so a 0 does not show by itself that the service answered.
  qint32 Retorno = 0;
  std::unique_ptr<TStatusClass> Status;
  ICARROS_MENSAGEM(TRetornoServico17Class, Retorno, Status)
};

class TEnvioServico18Class : public TMensagemICarros {
 public:
  qint32 AnuncioID = 0;
  QString CNPJ;
  qint32 DealerID = 0;
  qint32 ImagemID = 0;
  ICARROS_MENSAGEM(TEnvioServico18Class, AnuncioID, CNPJ, DealerID, ImagemID)
};

class TRetornoServico18Class : public TMensagemICarros {
 public:
  QString Retorno;
  std::unique_ptr<TStatusClass> Status;
  ICARROS_MENSAGEM(TRetornoServico18Class, Retorno, Status)
};

class TEnvioServico19Class : public TMensagemICarros {
 public:
  qint32 AnuncioID = 0;
  QString CNPJ;
  qint32 DealerID = 0;
  // The whole order is one string, not a list, so it has to be assembled before the request is
  // filled.
  QString Ordem;
  ICARROS_MENSAGEM(TEnvioServico19Class, AnuncioID, CNPJ, DealerID, Ordem)
};

class TRetornoServico19Class : public TMensagemICarros {
 public:
  QString Retorno;
  std::unique_ptr<TStatusClass> Status;
  ICARROS_MENSAGEM(TRetornoServico19Class, Retorno, Status)
};

// ---- Services 20 and 21: leads ("Obtém Leads", "Obtém Leads Desde Data")

class TEnvioServico20Class : public TMensagemICarros {
 public:
  QString CNPJ;
  qint32 DealerID = 0;
  ICARROS_MENSAGEM(TEnvioServico20Class, CNPJ, DealerID)
};

// The request of service 20 plus a start date. The date is text, so the caller has to format it;
// the class neither checks nor converts it.
class TEnvioServico21Class : public TMensagemICarros {
 public:
  QString CNPJ;
  QString DataInicio;
  qint32 DealerID = 0;
  ICARROS_MENSAGEM(TEnvioServico21Class, CNPJ, DataInicio, DealerID)
};

class TLeadsAnuncioClass : public TMensagemICarros {
 public:
  // TOpcional here but qint32 in TLeadsFinanciamentoClass. placa and precoVeiculo differ between
  // the two records in the same way, so code that goes through both lists cannot treat these
  // members alike.
  TOpcional anoModelo;
  qint32 anuncianteId = 0;
  TOpcional anuncioId;
  // A number and not a date type, as are data in the financing record and dataUltimaInteracao in
  // TLeadsClass. It has to be converted before it can be shown or compared with a date.
  double data = 0;
  double leadId = 0;
  QString mensagem;
  TOpcional placa;
  bool preanaliseFinanciamento = false;
  TOpcional precoVeiculo;
  qint32 statusLead = 0;
  QString titulo;
  double versaoId = 0;
  ICARROS_MENSAGEM(TLeadsAnuncioClass, anoModelo, anuncianteId, anuncioId, data, leadId, mensagem, placa,
                   preanaliseFinanciamento, precoVeiculo, statusLead, titulo, versaoId)
};

class TLeadsFinanciamentoClass : public TMensagemICarros {
 public:
  qint32 anoModelo = 0;
  TOpcional anuncioId;
  bool completo = false;
  double data = 0;
  TOpcional entradaPretendida;
  // Identifies the financing request. This record has no leadId, so the two kinds of lead are
  // keyed by different members.
  double fichaFinanciamentoId = 0;
  bool fichaPreanalisada = false;
  bool hasCondicoesPretendidas = false;
  QString mensagem;
  TOpcional numeroParcelas;
  QString placa;
  double precoVeiculo = 0;
  TOpcional propostaCredlineId;
  QString statusProposta;
  QString titulo;
  TOpcional valorParcela;
  double versaoId = 0;
  ICARROS_MENSAGEM(TLeadsFinanciamentoClass, anoModelo, anuncioId, completo, data, entradaPretendida,
                   fichaFinanciamentoId, fichaPreanalisada, hasCondicoesPretendidas, mensagem, numeroParcelas,
                   placa, precoVeiculo, propostaCredlineId, statusProposta, titulo, valorParcela, versaoId)
};

class TLeadsClass : public TMensagemICarros {
 public:
  // The telephones come in two forms: this single string and the telefones list further down.
  // Nothing here keeps them in step.
  QString allTelefones;
  // The one member of this record that begins with a capital, while TLeadsAnuncioClass writes
  // anuncianteId. Changing the letter changes the name in the message.
  qint32 AnuncianteId = 0;
  TOpcional cidadeId;
  TOpcional cpf;
  double dataUltimaInteracao = 0;
  QString ddd;
  QString email;
  QString inconsistencias;
  bool hasFinanciamentoPreanalisado = false;
  bool hasFinanciamentoAprovado = false;
  bool hasFinanciamentoReprovado = false;
  bool hasFichaCompleta = false;
  // One person can have several interests and several financing requests. The two lists are
  // independent and either may be empty, so go through both.
  std::vector<std::unique_ptr<TLeadsAnuncioClass>> leadsAnuncio;
  std::vector<std::unique_ptr<TLeadsFinanciamentoClass>> leadsFinanciamento;
  QString nome;
  TOpcional parcelaPreAnalisada;
  QStringList telefones;
  ICARROS_MENSAGEM(TLeadsClass, allTelefones, AnuncianteId, cidadeId, cpf, dataUltimaInteracao, ddd, email,
                   inconsistencias, hasFinanciamentoPreanalisado, hasFinanciamentoAprovado,
                   hasFinanciamentoReprovado, hasFichaCompleta, leadsAnuncio, leadsFinanciamento, nome,
                   parcelaPreAnalisada, telefones)
};

class TRetornoServico20Class : public TMensagemICarros {
 public:
  std::vector<std::unique_ptr<TLeadsClass>> Leads;
  std::unique_ptr<TStatusClass> Status;
  ICARROS_MENSAGEM(TRetornoServico20Class, Leads, Status)
};

// Has the same members as the answer of service 20, so code that handles the leads can work on the
// Leads vector and serve both.
class TRetornoServico21Class : public TMensagemICarros {
 public:
  std::vector<std::unique_ptr<TLeadsClass>> Leads;
  std::unique_ptr<TStatusClass> Status;
  ICARROS_MENSAGEM(TRetornoServico21Class, Leads, Status)
};

// Built by the client for the CRM from each interest and financing request of a leads
// answer; never sent to the service.
class TContato : public TMensagemICarros {
 public:
  TOpcional Empresa;
  TOpcional Revenda;
  QString CidadeRevenda;
  QString Nome;
  qint32 DDD = 0;
  // Needs 64 bits: a number of eleven digits such as 11999999999 does not fit in a qint32. DDD is
  // a separate number, where a leading zero is lost and 011 becomes 11.
  qint64 Telefone = 0;
  QStringList Telefones;
  // Held as a number, so a CPF that begins with 0 comes out shorter than 11 digits and has to be
  // padded before it is shown or compared as text.
  double CPF = 0;
  QString Descricao;
  QString Interesse;
  QString Modelo;
  QString Email;
  QString Chassi;
  QString Placa;
  // The two ids have the type of leadId in TLeadsAnuncioClass and fichaFinanciamentoId in
  // TLeadsFinanciamentoClass, so either can be copied without conversion. Both start at 0.
  double LeadId = 0;
  double FinanciamentoId = 0;
  double PrecoPretendido = 0;
  bool preanaliseFinanciamento = false;
  ICARROS_MENSAGEM(TContato, Empresa, Revenda, CidadeRevenda, Nome, DDD, Telefone, Telefones, CPF, Descricao,
                   Interesse, Modelo, Email, Chassi, Placa, LeadId, FinanciamentoId, PrecoPretendido,
                   preanaliseFinanciamento)
};

}  // namespace ICarros
