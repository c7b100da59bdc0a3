#pragma once
// The masks the screen's fields use, as the form file writes them: the mask engine's tests and
// the mask edit's tests exercise the same ones.

#include <QString>

inline const QString kCompany = QStringLiteral("99;0; ");
inline const QString kStateRegistration = QStringLiteral("9999999999999999;0; ");
inline const QString kCountry = QStringLiteral("9999;0; ");
inline const QString kCpf = QStringLiteral("000.000.000-00;0;_");
inline const QString kCnpj = QStringLiteral("00.000.000/0000-00;0;_");
inline const QString kAlphanumericCnpj = QStringLiteral(">AA.AAA.AAA/AAAA-00;0;_");
inline const QString kDate = QStringLiteral("!99/99/9999;1;_");
