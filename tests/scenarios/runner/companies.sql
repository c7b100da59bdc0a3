-- Three companies for the scenario runner's own scenarios, on the probe package.
INSERT INTO EMPRESA (CDEMPRESA, NMEMPRESA, NMRAZSOCEMPR) VALUES ('01', 'Transportes Exemplo Ltda', 'Transportes Exemplo Ltda.');
INSERT INTO EMPRESA (CDEMPRESA, NMEMPRESA, NMRAZSOCEMPR) VALUES ('02', 'Logística São José', 'Logística São José S.A.');
INSERT INTO EMPRESA (CDEMPRESA, NMEMPRESA, NMRAZSOCEMPR) VALUES ('07', 'Carga "Rápida"; e Cia', 'Carga Rápida e Cia Ltda.');
