/*
 * Declares the credit and sale messages on the pattern of the catalogue header, whose TStatusClass
 * heads the answers of services 50 to 62. A transaction joins a client, with documents, phones,
 * partner, employment and address, to an operation request; the Credline records build the same
 * kind of tree from classes of their own. Credit answers lead from the status to the operation and
 * on to a list of financing options. The sale messages have their own status record, and a sale
 * creates its nested records itself, whereas the other nested pointers here start null.
 */
#pragma once
// Messages of the bank adhesion (30), the credit transactions and analysis (50 to 54), the
// Credline transactions, simulation and data (60 to 62) and the vehicle-sale transmission (80, 81).
// Several records come in variants for different services (TClientClass, ...Alternate,
// ...CredLine): they are different messages, whose members differ in case and in kind.
// Each class is its field table: members in the order they are written, names spelled exactly
// as the services spell them.
#include "core/icarros/MensagensCatalogo.h"

namespace ICarros {

// ---- Service 30: bank adhesion of the dealership

class TCredencialAdesaoItau : public TMensagemICarros {
 public:
  QString usuario;
  QString senha;
  ICARROS_MENSAGEM(TCredencialAdesaoItau, usuario, senha)
};

class TEnvioAdesaoItau : public TMensagemICarros {
 public:
  // Null until the caller creates it. The dealership's CNPJ is a member of the request itself, not
  // of this record as in service 1.
  std::unique_ptr<TCredencialAdesaoItau> Credencial_Admin;
  QString CNPJ;
  // Operacao, Sistema, Acesso and Cross_Sell are free text. The class restricts none of them, so a
  // wrong value is not noticed here.
  QString Operacao;
  QString Sistema;
  QString Acesso;
  QString Cross_Sell;
  ICARROS_MENSAGEM(TEnvioAdesaoItau, Credencial_Admin, CNPJ, Operacao, Sistema, Acesso, Cross_Sell)
};

// ---- Transaction records (services 50, 52 and 53)

class TIdentityDocumentsClass : public TMensagemICarros {
 public:
  QString DocumentIssuer;
  // Issue and birth dates are TData in these records, while the date of a sale (DataVenda) is
  // plain text.
  TData DocumentIssuingDate;
  QString DocumentLocation;
  QString DocumentNumber;
  QString DocumentType;
  ICARROS_MENSAGEM(TIdentityDocumentsClass, DocumentIssuer, DocumentIssuingDate, DocumentLocation,
                   DocumentNumber, DocumentType)
};

class TPersonalPhonesClass : public TMensagemICarros {
 public:
  qint32 AreaCode = 0;
  qint32 CountryCode = 0;
  double Extension = 0;
  // A double, since a telephone number can exceed the qint32 limit of 2147483647. Leading zeros
  // are not kept, nor in Extension.
  double Number = 0;
  QString PhoneType;
  ICARROS_MENSAGEM(TPersonalPhonesClass, AreaCode, CountryCode, Extension, Number, PhoneType)
};

// Has the same members as TPersonalPhonesClass but is a type of its own, so a personal phone
// cannot be assigned to it. The Credline records use one phone class for both purposes.
class TCommercialPhoneClass : public TMensagemICarros {
 public:
  qint32 AreaCode = 0;
  qint32 CountryCode = 0;
  double Extension = 0;
  double Number = 0;
  QString PhoneType;
  ICARROS_MENSAGEM(TCommercialPhoneClass, AreaCode, CountryCode, Extension, Number, PhoneType)
};

class TPartnerClass : public TMensagemICarros {
 public:
  // Text here, so leading zeros survive. The Credline partner holds the CPF as a double, and going
  // from one to the other takes a conversion.
  QString Cpf;
  QString FullName;
  double IncomeTotalValue = 0;
  ICARROS_MENSAGEM(TPartnerClass, Cpf, FullName, IncomeTotalValue)
};

class TProfessionalDataClass : public TMensagemICarros {
 public:
  QString BrazilianCNPJ;
  // A single phone that may be null, unlike the client's personalPhones, which is a list.
  std::unique_ptr<TCommercialPhoneClass> CommercialPhone;
  QString CompanyName;
  double Income = 0;
  QString Occupation;
  double OtherIncomes = 0;
  QString Profession;
  ICARROS_MENSAGEM(TProfessionalDataClass, BrazilianCNPJ, CommercialPhone, CompanyName, Income, Occupation,
                   OtherIncomes, Profession)
};

class TResidentialAddressClass : public TMensagemICarros {
 public:
  QString Address;
  QString City;
  QString Complement;
  QString Country;
  QString Neighborhood;
  // Text, because a house number need not be numeric: 120A fits as it stands.
  QString Number;
  QString State;
  QString ZipCode;
  ICARROS_MENSAGEM(TResidentialAddressClass, Address, City, Complement, Country, Neighborhood, Number, State,
                   ZipCode)
};

class TClientClass : public TMensagemICarros {
 public:
  // The members of the client begin in lower case, but the records nested in it use capitals, as
  // in identityDocuments and its DocumentNumber. Both spellings belong to the same message.
  QString alternateEmail;
  TData birthDate;
  QString cpf;
  QString email;
  std::vector<std::unique_ptr<TIdentityDocumentsClass>> identityDocuments;
  QString maritalStatus;
  QString motherName;
  QString name;
  // partner, professionalData and residentialAddress occur at most once and may be null, so test
  // each before reading it. Documents and phones repeat, and there an empty vector means none.
  std::unique_ptr<TPartnerClass> partner;
  std::vector<std::unique_ptr<TPersonalPhonesClass>> personalPhones;
  std::unique_ptr<TProfessionalDataClass> professionalData;
  std::unique_ptr<TResidentialAddressClass> residentialAddress;
  ICARROS_MENSAGEM(TClientClass, alternateEmail, birthDate, cpf, email, identityDocuments, maritalStatus,
                   motherName, name, partner, personalPhones, professionalData, residentialAddress)
};

class TOperationRequestClass : public TMensagemICarros {
 public:
  // The number of instalments is a double here and a qint32 in the Credline request, where the
  // model year is a qint32 too, though it is text in this record. Copying between the two needs a
  // conversion for each.
  double Installments = 0;
  double TotalValue = 0;
  double UpfrontValue = 0;
  QString VehicleFipeCode;
  QString VehicleMake;
  QString VehicleModel;
  QString VehicleModelYear;
  QString VehicleMolicarCode;
  QString VehicleSellerDocument;
  QString VehicleSellerType;
  ICARROS_MENSAGEM(TOperationRequestClass, Installments, TotalValue, UpfrontValue, VehicleFipeCode,
                   VehicleMake, VehicleModel, VehicleModelYear, VehicleMolicarCode, VehicleSellerDocument,
                   VehicleSellerType)
};

// Serves both the answer of service 52 and the request of service 53, so a change to its members
// affects reading and updating alike.
class TTransacaoClass : public TMensagemICarros {
 public:
  std::unique_ptr<TClientClass> client;
  QString id;
  std::unique_ptr<TOperationRequestClass> operationRequest;
  ICARROS_MENSAGEM(TTransacaoClass, client, id, operationRequest)
};

// The same content as TTransacaoClass, spelled as the list of service 50 spells it.
class TTransacoesClass : public TMensagemICarros {
 public:
  // Holds the same nested types as TTransacaoClass. Only the three outer names differ, so the
  // pointers can be moved from one class to the other without rebuilding the client or the
  // operation.
  std::unique_ptr<TClientClass> Client;
  QString Id;
  std::unique_ptr<TOperationRequestClass> OperationRequest;
  ICARROS_MENSAGEM(TTransacoesClass, Client, Id, OperationRequest)
};

// ---- Service 50: transactions of the dealership ("Obtém transações")

class TEnvioServico50Class : public TMensagemICarros {
 public:
  QString CNPJ;
  ICARROS_MENSAGEM(TEnvioServico50Class, CNPJ)
};

class TRetornoServico50Class : public TMensagemICarros {
 public:
  std::unique_ptr<TStatusClass> Status;
  // The records are of the capitalised type, not the TTransacaoClass that service 52 returns, so
  // code written for one does not accept the other.
  std::vector<std::unique_ptr<TTransacoesClass>> Transacoes;
  ICARROS_MENSAGEM(TRetornoServico50Class, Status, Transacoes)
};

// ---- Service 51: create a credit transaction ("Cria transação")

class TClientClassAlternate : public TMensagemICarros {
 public:
  // The CPF is all that is sent about the client when a transaction is created. The full client
  // data has its place in the request of service 53.
  QString cpf;
  ICARROS_MENSAGEM(TClientClassAlternate, cpf)
};

class TTransacaoClassAlternate : public TMensagemICarros {
 public:
  std::unique_ptr<TClientClassAlternate> client;
  // TOpcional here, while TTransacaoClass holds the id as text.
  TOpcional id;
  ICARROS_MENSAGEM(TTransacaoClassAlternate, client, id)
};

class TEnvioServico51ClassAlternate : public TMensagemICarros {
 public:
  QString CNPJ;
  std::unique_ptr<TTransacaoClassAlternate> Transacao;
  ICARROS_MENSAGEM(TEnvioServico51ClassAlternate, CNPJ, Transacao)
};

// The three values are TOpcional, whereas the answer record of service 60 has them as plain text
// and adds the operation details.
class TRetornoService51Ret : public TMensagemICarros {
 public:
  TOpcional id;
  TOpcional status;
  TOpcional message;
  ICARROS_MENSAGEM(TRetornoService51Ret, id, status, message)
};

class TRetornoServico51Class : public TMensagemICarros {
 public:
  std::unique_ptr<TStatusClass> Status;
  // Follows Status here and in services 60 to 62, but comes before it in services 53 and 54.
  std::unique_ptr<TRetornoService51Ret> Retorno;
  ICARROS_MENSAGEM(TRetornoServico51Class, Status, Retorno)
};

// ---- Service 52: one transaction ("Informações transaçã")

class TEnvioServico52Class : public TMensagemICarros {
 public:
  QString CNPJ;
  QString TransacaoID;
  ICARROS_MENSAGEM(TEnvioServico52Class, CNPJ, TransacaoID)
};

class TRetornoServico52Class : public TMensagemICarros {
 public:
  std::unique_ptr<TStatusClass> Status;
  // May be null, so test it as well as Status before going into the client or the operation.
  std::unique_ptr<TTransacaoClass> Transacao;
  ICARROS_MENSAGEM(TRetornoServico52Class, Status, Transacao)
};

// ---- Service 53: update a transaction ("Atualiza transaçã")

class TEnvioServico53Class : public TMensagemICarros {
 public:
  QString CNPJ;
  // The type that service 52 returns. A transaction can be read, changed and then moved into this
  // request, which takes over its ownership and leaves the answer's pointer null.
  std::unique_ptr<TTransacaoClass> Transacao;
  ICARROS_MENSAGEM(TEnvioServico53Class, CNPJ, Transacao)
};

class TRetornoServico53Class : public TMensagemICarros {
 public:
  QString Retorno;
  std::unique_ptr<TStatusClass> Status;
  ICARROS_MENSAGEM(TRetornoServico53Class, Retorno, Status)
};

// ---- Service 54: credit analysis of a transaction ("Obtém análise de crédito")

class TEnvioServico54Class : public TMensagemICarros {
 public:
  QString Banco;
  QString CNPJ;
  // Text, like the id of the transaction records, so it can be passed on without conversion.
  QString TransacaoID;
  QString Local;
  ICARROS_MENSAGEM(TEnvioServico54Class, Banco, CNPJ, TransacaoID, Local)
};

// Repeats the members of TOperationRequestClass, in the same order and of the same types. The
// classes are unrelated, so comparing what was sent with what came back has to be done member by
// member.
class TFinanceOperationRequestedClass : public TMensagemICarros {
 public:
  double Installments = 0;
  double TotalValue = 0;
  double UpfrontValue = 0;
  QString VehicleFipeCode;
  QString VehicleMake;
  QString VehicleModel;
  QString VehicleModelYear;
  QString VehicleMolicarCode;
  QString VehicleSellerDocument;
  QString VehicleSellerType;
  ICARROS_MENSAGEM(TFinanceOperationRequestedClass, Installments, TotalValue, UpfrontValue, VehicleFipeCode,
                   VehicleMake, VehicleModel, VehicleModelYear, VehicleMolicarCode, VehicleSellerDocument,
                   VehicleSellerType)
};

// One financing offer: the ten members of the requested operation plus the two interest rates and
// the instalment value. Because the vehicle is repeated in it, an offer can be read without the
// request.
class TFinanceOperationOptionsClass : public TMensagemICarros {
 public:
  double EffectiveInterest = 0;
  double InstallmentValue = 0;
  double Installments = 0;
  double NominalInterest = 0;
  double TotalValue = 0;
  double UpfrontValue = 0;
  QString VehicleFipeCode;
  QString VehicleMake;
  QString VehicleModel;
  QString VehicleModelYear;
  QString VehicleMolicarCode;
  QString VehicleSellerDocument;
  QString VehicleSellerType;
  ICARROS_MENSAGEM(TFinanceOperationOptionsClass, EffectiveInterest, InstallmentValue, Installments,
                   NominalInterest, TotalValue, UpfrontValue, VehicleFipeCode, VehicleMake, VehicleModel,
                   VehicleModelYear, VehicleMolicarCode, VehicleSellerDocument, VehicleSellerType)
};

class TMissingFieldsForCreditAnalysisClass : public TMensagemICarros {
 public:
  QString ErrorType;
  QString FieldName;
  QString Message;
  ICARROS_MENSAGEM(TMissingFieldsForCreditAnalysisClass, ErrorType, FieldName, Message)
};

class TRetornoClass : public TMensagemICarros {
 public:
  QStringList ApprovalConditions;
  QString Bank;
  QString BankTransactionId;
  // The offers are a list and may be empty, while the operation they answer is a single pointer
  // that may be null. Neither says anything about the other.
  std::vector<std::unique_ptr<TFinanceOperationOptionsClass>> FinanceOperationOptions;
  std::unique_ptr<TFinanceOperationRequestedClass> FinanceOperationRequested;
  QString FlowURL;
  // Each entry names one field with an error type and a message, so several missing fields can be
  // reported together.
  std::vector<std::unique_ptr<TMissingFieldsForCreditAnalysisClass>> MissingFieldsForCreditAnalysis;
  // Text that belongs to the analysis. The Status beside it in TRetornoServico54Class is a
  // different thing, a TStatusClass record about the service call.
  QString Status;
  ICARROS_MENSAGEM(TRetornoClass, ApprovalConditions, Bank, BankTransactionId, FinanceOperationOptions,
                   FinanceOperationRequested, FlowURL, MissingFieldsForCreditAnalysis, Status)
};

class TRetornoServico54Class : public TMensagemICarros {
 public:
  std::unique_ptr<TRetornoClass> Retorno;
  std::unique_ptr<TStatusClass> Status;
  ICARROS_MENSAGEM(TRetornoServico54Class, Retorno, Status)
};

// ---- Credline records (services 60 and 61)

class TPersonalPhonesClassCredLine : public TMensagemICarros {
 public:
  // TOpcional here, while TPersonalPhonesClass has a qint32 that starts at 0.
  TOpcional countryCode;
  qint32 areaCode = 0;
  double number = 0;
  double extension = 0;
  QString phoneType;
  ICARROS_MENSAGEM(TPersonalPhonesClassCredLine, countryCode, areaCode, number, extension, phoneType)
};

// Used for the client and for the marital partner. Compared with TProfessionalDataClass it adds
// companyTime and has no other incomes, so a copy between the two is never complete. The class
// name ends in Credline, with a small l, unlike the other records of this group.
class TProfessionalDataClassCredline : public TMensagemICarros {
 public:
  TOpcional occupation;
  TOpcional profession;
  TOpcional companyName;
  TOpcional companyTime;
  TOpcional brazilianCNPJ;
  // Takes the class of the personal phones, so one routine can fill both kinds.
  std::unique_ptr<TPersonalPhonesClassCredLine> commercialPhone;
  double income = 0;
  ICARROS_MENSAGEM(TProfessionalDataClassCredline, occupation, profession, companyName, companyTime,
                   brazilianCNPJ, commercialPhone, income)
};

class TResidentialAddressClassCredLine : public TMensagemICarros {
 public:
  QString zipCode;
  QString address;
  QString number;
  QString complement;
  QString neighborhood;
  QString city;
  QString state;
  QString country;
  ICARROS_MENSAGEM(TResidentialAddressClassCredLine, zipCode, address, number, complement, neighborhood, city,
                   state, country)
};

// Goes further than TPartnerClass, which stops at name, CPF and income: this one also has a birth
// date and a full employment record, itself with a phone.
class TMaritalPartnerCredLine : public TMensagemICarros {
 public:
  QString fullName;
  double cpf = 0;
  double incomeTotalValue = 0;
  TData birthDate;
  std::unique_ptr<TProfessionalDataClassCredline> professionalData;
  ICARROS_MENSAGEM(TMaritalPartnerCredLine, fullName, cpf, incomeTotalValue, birthDate, professionalData)
};

class TIdentityDocumentsClassCredLine : public TMensagemICarros {
 public:
  QString documentType;
  QString documentNumber;
  TOpcional documentIssuer;
  ICARROS_MENSAGEM(TIdentityDocumentsClassCredLine, documentType, documentNumber, documentIssuer)
};

class TClientClassCredLine : public TMensagemICarros {
 public:
  // Numeric, while TClientClass has text: a CPF that begins with 0 loses that digit and has to be
  // padded to 11 when turned back into text. An 11-digit value can exceed the range of a qint32,
  // but a double holds it exactly.
  double cpf = 0;
  QString name;
  QString email;
  QString motherName;
  TData birthDate;
  QString graduation;
  QString fatherName;
  QString nationality;
  QString gender;
  TOpcional maritalStatus;
  // Starts null, and a client without a partner can leave it so. maritalStatus is a separate
  // member, and nothing here makes the two agree.
  std::unique_ptr<TMaritalPartnerCredLine> maritalPartner;
  std::vector<std::unique_ptr<TIdentityDocumentsClassCredLine>> identityDocuments;
  std::vector<std::unique_ptr<TPersonalPhonesClassCredLine>> personalPhones;
  std::unique_ptr<TResidentialAddressClassCredLine> residentialAddress;
  std::unique_ptr<TProfessionalDataClassCredline> professionalData;
  ICARROS_MENSAGEM(TClientClassCredLine, cpf, name, email, motherName, birthDate, graduation, fatherName,
                   nationality, gender, maritalStatus, maritalPartner, identityDocuments, personalPhones,
                   residentialAddress, professionalData)
};

// New ones ask for a DEFINED operation.
class TOperationRequestClassCredLine : public TMensagemICarros {
 public:
  TOpcional vehicleTrimId;
  QString vehicleSellerType;
  // A number here but text in TOperationRequestClass. A 14-digit CNPJ is held exactly, though
  // without leading zeros, so the number alone does not show how many digits the document had.
  double vehicleSellerDocument = 0;
  QString vehicleModel;
  qint32 vehicleModelYear = 0;
  qint32 vehicleManufactureYear = 0;
  // The value is split into vehicle, accessories and upfront payment. There is no total as in
  // TOperationRequestClass, so a caller that needs one has to work it out.
  double vehicleValue = 0;
  double accessoriesValue = 0;
  double upfrontValue = 0;
  qint32 installments = 0;
  bool iofFree = false;
  bool icmsFree = false;
  bool ipiFree = false;
  bool newVehicle = false;
  bool financeProtectionInsurance = false;
  QString financeOperationType = QStringLiteral("DEFINED");
  ICARROS_MENSAGEM(TOperationRequestClassCredLine, vehicleTrimId, vehicleSellerType, vehicleSellerDocument,
                   vehicleModel, vehicleModelYear, vehicleManufactureYear, vehicleValue, accessoriesValue,
                   upfrontValue, installments, iofFree, icmsFree, ipiFree, newVehicle,
                   financeProtectionInsurance, financeOperationType)
};

// The Credline counterpart of TTransacaoClass. Client and operation may each be null, so a new
// transaction needs both created before they are filled.
class TTransacaoClassCredLine : public TMensagemICarros {
 public:
  TOpcional id;
  std::unique_ptr<TClientClassCredLine> client;
  std::unique_ptr<TOperationRequestClassCredLine> operationRequest;
  ICARROS_MENSAGEM(TTransacaoClassCredLine, id, client, operationRequest)
};

// One offer of instalments, used by the answers of services 60, 61 and 62. Vehicle and accessories
// have their own rebate, interest and instalment value. The combined interest and the IOF with
// insurance are members of their own and are not worked out here, so changing one value leaves the
// others as they were.
class TFinanceOperationOptionsClassCredLine : public TMensagemICarros {
 public:
  double installments = 0;
  double vehicleSellerRebatePercent = 0;
  double accessorySellerRebatePercent = 0;
  double accessoryNominalInterest = 0;
  double vehicleNominalInterest = 0;
  double combinedNominalInterest = 0;
  double accessoryInstallmentValue = 0;
  double vehicleInstallmentValue = 0;
  double financeInsuranceInstallmentValue = 0;
  double iofValue = 0;
  double iofValueWithInsurance = 0;
  double insuranceValue = 0;
  ICARROS_MENSAGEM(TFinanceOperationOptionsClassCredLine, installments, vehicleSellerRebatePercent,
                   accessorySellerRebatePercent, accessoryNominalInterest, vehicleNominalInterest,
                   combinedNominalInterest, accessoryInstallmentValue, vehicleInstallmentValue,
                   financeInsuranceInstallmentValue, iofValue, iofValueWithInsurance, insuranceValue)
};

// Shared by two answers: nested in Retorno for service 60, and itself the Retorno of service 61.
// Code that shows the offers can therefore take this type and serve both.
class TFinanceOperationDetailsClass : public TMensagemICarros {
 public:
  TOpcional vehicleSellerRebatePercent;
  TOpcional vehicleSellerDocument;
  TOpcional vehicleMake;
  TOpcional vehicleModel;
  TOpcional vehicleModelYear;
  TOpcional vehicleManufactureYear;
  TOpcional vehicleValue;
  TOpcional accessoriesValue;
  TOpcional upfrontValue;
  TOpcional iofFree;
  TOpcional icmsFree;
  TOpcional ipiFree;
  TOpcional newVehicle;
  TOpcional financeProtectionInsurance;
  std::vector<std::unique_ptr<TFinanceOperationOptionsClassCredLine>> financeOperationOptions;
  TOpcional registerRate;
  TOpcional propertyValuationRate;
  TOpcional contractRecordRate;
  // This member and ratesPaymentType are plain text in a record whose other single values are
  // TOpcional, so the two groups have to be read differently.
  QString firstPayment;
  QString ratesPaymentType;
  ICARROS_MENSAGEM(TFinanceOperationDetailsClass, vehicleSellerRebatePercent, vehicleSellerDocument,
                   vehicleMake, vehicleModel, vehicleModelYear, vehicleManufactureYear, vehicleValue,
                   accessoriesValue, upfrontValue, iofFree, icmsFree, ipiFree, newVehicle,
                   financeProtectionInsurance, financeOperationOptions, registerRate, propertyValuationRate,
                   contractRecordRate, firstPayment, ratesPaymentType)
};

// ---- Service 60: Credline transaction of a proposal

class TEnvioServico60Class : public TMensagemICarros {
 public:
  QString CNPJ;
  std::unique_ptr<TTransacaoClassCredLine> Transacao;
  ICARROS_MENSAGEM(TEnvioServico60Class, CNPJ, Transacao)
};

class TRetornoService60Ret : public TMensagemICarros {
 public:
  QString id;
  QString status;
  QString message;
  // May be null beside a filled status and message, so test it before looking for offers.
  std::unique_ptr<TFinanceOperationDetailsClass> financeOperationDetails;
  ICARROS_MENSAGEM(TRetornoService60Ret, id, status, message, financeOperationDetails)
};

class TRetornoServico60Class : public TMensagemICarros {
 public:
  std::unique_ptr<TStatusClass> Status;
  std::unique_ptr<TRetornoService60Ret> Retorno;
  ICARROS_MENSAGEM(TRetornoServico60Class, Status, Retorno)
};

// ---- Service 61: Credline simulation ("Simulação Transação Credline")

class TEnvioServico61Class : public TMensagemICarros {
 public:
  QString CNPJ;
  // The client is given by this number alone; a simulation carries no client record. As a double
  // it drops leading zeros.
  double CPF = 0;
  // Named Transacao, but it holds an operation request and not a TTransacaoClassCredLine. The
  // operation of a service 60 request is of the same type and can be reused here.
  std::unique_ptr<TOperationRequestClassCredLine> Transacao;
  ICARROS_MENSAGEM(TEnvioServico61Class, CNPJ, CPF, Transacao)
};

class TRetornoServico61Class : public TMensagemICarros {
 public:
  std::unique_ptr<TStatusClass> Status;
  std::unique_ptr<TFinanceOperationDetailsClass> Retorno;
  ICARROS_MENSAGEM(TRetornoServico61Class, Status, Retorno)
};

// One reported error. All five values are TOpcional, so no message text can be taken for granted.
class TRetornoServico61errorsClass : public TMensagemICarros {
 public:
  TOpcional errorCode;
  TOpcional message;
  TOpcional field;
  TOpcional underlyingService;
  TOpcional date;
  ICARROS_MENSAGEM(TRetornoServico61errorsClass, errorCode, message, field, underlyingService, date)
};

class TRetornoErro61 : public TMensagemICarros {
 public:
  // A list, because one simulation can fail for several reasons. It starts empty.
  std::vector<std::unique_ptr<TRetornoServico61errorsClass>> errors;
  ICARROS_MENSAGEM(TRetornoErro61, errors)
};

// The answer of a failed simulation, read a second time from the same text to report its
// errors.
class TRetornoErroServico61Class : public TMensagemICarros {
 public:
  std::unique_ptr<TStatusClass> Status;
  // The same name as in TRetornoServico61Class but another type: there the operation details, here
  // the list of errors. That is why one class cannot serve both outcomes.
  std::unique_ptr<TRetornoErro61> Retorno;
  ICARROS_MENSAGEM(TRetornoErroServico61Class, Status, Retorno)
};

// ---- Service 62: Credline data of a transaction ("Consulta Dados Credline")

class TEnvioServico62Class : public TMensagemICarros {
 public:
  QString CNPJ;
  QString TransacaoID;
  ICARROS_MENSAGEM(TEnvioServico62Class, CNPJ, TransacaoID)
};

class TFinanceTransactionClass : public TMensagemICarros {
 public:
  QString id;
  QString oauthClient;
  ICARROS_MENSAGEM(TFinanceTransactionClass, id, oauthClient)
};

// Close to TFinanceOperationDetailsClass but not interchangeable with it: this one adds
// installments and executionTime, has no accessoriesValue, and holds ratesPaymentType as TOpcional
// instead of text.
class TRetFinanceOperationRequestedClass : public TMensagemICarros {
 public:
  TOpcional vehicleSellerRebatePercent;
  TOpcional vehicleSellerDocument;
  TOpcional vehicleMake;
  TOpcional vehicleModel;
  TOpcional vehicleModelYear;
  TOpcional vehicleManufactureYear;
  TOpcional vehicleValue;
  TOpcional upfrontValue;
  TOpcional installments;
  TOpcional iofFree;
  TOpcional icmsFree;
  TOpcional ipiFree;
  TOpcional newVehicle;
  TOpcional financeProtectionInsurance;
  std::vector<std::unique_ptr<TFinanceOperationOptionsClassCredLine>> financeOperationOptions;
  TOpcional registerRate;
  TOpcional propertyValuationRate;
  TOpcional contractRecordRate;
  QString firstPayment;
  TOpcional ratesPaymentType;
  TOpcional executionTime;
  ICARROS_MENSAGEM(TRetFinanceOperationRequestedClass, vehicleSellerRebatePercent, vehicleSellerDocument,
                   vehicleMake, vehicleModel, vehicleModelYear, vehicleManufactureYear, vehicleValue,
                   upfrontValue, installments, iofFree, icmsFree, ipiFree, newVehicle,
                   financeProtectionInsurance, financeOperationOptions, registerRate, propertyValuationRate,
                   contractRecordRate, firstPayment, ratesPaymentType, executionTime)
};

class TITAUClass : public TMensagemICarros {
 public:
  TOpcional bank;
  TOpcional bankTransactionId;
  TOpcional bankTransactionRevision;
  TOpcional status;
  std::unique_ptr<TRetFinanceOperationRequestedClass> financeOperationRequested;
  // This date and createdAt are text, not TData, so they have to be parsed before any date
  // arithmetic.
  QString dateCreditAnalysis;
  TOpcional operationRequestModified;
  TOpcional complementaryDataSent;
  TOpcional avalistDataSent;
  TOpcional contractEmmitted;
  TOpcional emailSent;
  QString createdAt;
  ICARROS_MENSAGEM(TITAUClass, bank, bankTransactionId, bankTransactionRevision, status,
                   financeOperationRequested, dateCreditAnalysis, operationRequestModified,
                   complementaryDataSent, avalistDataSent, contractEmmitted, emailSent, createdAt)
};

// The map is modelled as a class with one fixed member, so a result under another key has no place
// in it. A further bank would need a class or pointer member here and its name in the list below.
class TCreditAnalysisMapClass : public TMensagemICarros {
 public:
  std::unique_ptr<TITAUClass> ITAU;
  ICARROS_MENSAGEM(TCreditAnalysisMapClass, ITAU)
};

class TTransactionCreditAnalysisClass : public TMensagemICarros {
 public:
  // id and oauthClient also appear in TFinanceTransactionClass. They are separate copies that
  // nothing here keeps equal.
  QString id;
  QString oauthClient;
  QString createdAt;
  std::unique_ptr<TCreditAnalysisMapClass> creditAnalysisMap;
  ICARROS_MENSAGEM(TTransactionCreditAnalysisClass, id, oauthClient, createdAt, creditAnalysisMap)
};

class TRetornoFinanceTransactionClass : public TMensagemICarros {
 public:
  std::unique_ptr<TFinanceTransactionClass> financeTransaction;
  std::unique_ptr<TTransactionCreditAnalysisClass> transactionCreditAnalysis;
  ICARROS_MENSAGEM(TRetornoFinanceTransactionClass, financeTransaction, transactionCreditAnalysis)
};

class TRetornoServico62Class : public TMensagemICarros {
 public:
  std::unique_ptr<TStatusClass> Status;
  // The offers lie deep in this tree: Retorno, transactionCreditAnalysis, creditAnalysisMap, ITAU,
  // financeOperationRequested, then the vector financeOperationOptions. Each of the first five is
  // a pointer that may be null, so test them one after the other on the way down.
  std::unique_ptr<TRetornoFinanceTransactionClass> Retorno;
  ICARROS_MENSAGEM(TRetornoServico62Class, Status, Retorno)
};

// ---- Services 80 and 81: vehicle-sale transmission ("Envio de dados da venda (80)", "Cancelamento de Venda (81)")

// The members of TStatusClass in the order services 80 and 81 send them.
class TStatusOperacao : public TMensagemICarros {
 public:
  QString Versao;
  qint32 Codigo = 0;
  QString Descricao;
  ICARROS_MENSAGEM(TStatusOperacao, Versao, Codigo, Descricao)
};

class TOperacaoVendaCliente : public TMensagemICarros {
 public:
  // One text member for either document, an 11-digit CPF or a 14-digit CNPJ. As text it keeps
  // leading zeros.
  QString CPFCNPJ;
  QString TipoPessoa;
  QString Nome;
  ICARROS_MENSAGEM(TOperacaoVendaCliente, CPFCNPJ, TipoPessoa, Nome)
};

class TOperacaoVendaVeiculo : public TMensagemICarros {
 public:
  QString Chassi;
  QString Marca;
  QString Modelo;
  QString Versao;
  bool ZeroKm = false;
  ICARROS_MENSAGEM(TOperacaoVendaVeiculo, Chassi, Marca, Modelo, Versao, ZeroKm)
};

class TOperacaoVendaNegociacao : public TMensagemICarros {
 public:
  // Text, so the caller has to format the date before filling the record.
  QString DataVenda;
  qint32 NumeroNota = 0;
  // Both amounts are qint32, unlike the double amounts of the credit records, so a value taken
  // from there has to be converted first.
  qint32 ValorVenda = 0;
  qint32 ValorFinanciado = 0;
  ICARROS_MENSAGEM(TOperacaoVendaNegociacao, DataVenda, NumeroNota, ValorVenda, ValorFinanciado)
};

class TOperacaoVendaFinanceira : public TMensagemICarros {
 public:
  QString CNPJ;
  QString Nome;
  ICARROS_MENSAGEM(TOperacaoVendaFinanceira, CNPJ, Nome)
};

// Made with its four records, so a sale is always written with all of them.
class TOperacaoVendaDetalhe : public TMensagemICarros {
 public:
  // Code can write to Cliente->Nome and the other nested members straight after construction,
  // without a null test. Resetting a pointer or moving from it ends that guarantee.
  std::unique_ptr<TOperacaoVendaCliente> Cliente = std::make_unique<TOperacaoVendaCliente>();
  std::unique_ptr<TOperacaoVendaVeiculo> Veiculo = std::make_unique<TOperacaoVendaVeiculo>();
  std::unique_ptr<TOperacaoVendaNegociacao> Negociacao = std::make_unique<TOperacaoVendaNegociacao>();
  std::unique_ptr<TOperacaoVendaFinanceira> Financeira = std::make_unique<TOperacaoVendaFinanceira>();
  ICARROS_MENSAGEM(TOperacaoVendaDetalhe, Cliente, Veiculo, Negociacao, Financeira)
};

// Made with its sale.
class TOperacaoVenda : public TMensagemICarros {
 public:
  QString CNPJ;
  // Creating a TOperacaoVenda thus builds five nested records at once: the detail and the four
  // inside it.
  std::unique_ptr<TOperacaoVendaDetalhe> Venda = std::make_unique<TOperacaoVendaDetalhe>();
  ICARROS_MENSAGEM(TOperacaoVenda, CNPJ, Venda)
};

class TOperacaoVendaRetorno : public TMensagemICarros {
 public:
  std::unique_ptr<TStatusOperacao> Status;
  // The number by which the sale can be cancelled later, so it has to be kept after the answer is
  // freed. It starts at 0, so check Status before relying on it.
  double OperacaoId = 0;
  ICARROS_MENSAGEM(TOperacaoVendaRetorno, Status, OperacaoId)
};

class TCancelamentoVenda : public TMensagemICarros {
 public:
  QString CNPJ;
  // Has the type of OperacaoId in TOperacaoVendaRetorno, so the value received for the sale can be
  // passed on unchanged.
  double OperacaoId = 0;
  ICARROS_MENSAGEM(TCancelamentoVenda, CNPJ, OperacaoId)
};

// Carries a status and no operation id, so the caller has to remember which sale it asked to
// cancel.
class TCancelamentoVendaRetorno : public TMensagemICarros {
 public:
  std::unique_ptr<TStatusOperacao> Status;
  ICARROS_MENSAGEM(TCancelamentoVendaRetorno, Status)
};

}  // namespace ICarros
