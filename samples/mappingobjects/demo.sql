-- A migration profile with one mapping object, for the demo (SQLite). Texts with line breaks
-- use char(13, 10) so that the stored rows carry CR LF as the repository does. The pre-condition
-- names the source table after "migrate" and the main query declares dump 1, so that the mapping
-- editor keeps both (it drops main queries and dumps that no script names).
insert into zqmap100 (mprf, sapp, tapp, vers, rele, cust, dsca, scme, deph)
  values (1, 'SRC', 'TGT', 'B61U', 'a7', 'demo', 'Demo profile', 'N', 0);
insert into zqusr100 (usrn, name, defa) values (X'64656D6F', 'Demo user', X'00000001');

insert into zqddi150 (appl, cpac, cmod, flno, fdnm, fdno, comb, cdom, dept, mand, dsca)
  values ('TGT', 'td', 'sls', '400', 'orno', 1, 'N', 'tcorno', null, 'Y', 'Sales order'),
         ('TGT', 'td', 'sls', '400', 'amnt', 2, 'N', 'tcamnt', 2, 'N', 'Amount');
insert into zqddi220 (appl, cpac, cdom, type, leng, digb, diga, adju, conv)
  values ('TGT', 'tc', 'orno', 'S', 9, null, null, 'R', 'U'),
         ('TGT', 'tc', 'amnt', 'F', null, 12, 2, null, null);
insert into zqddi150 (appl, cpac, cmod, flno, fdnm, fdno, comb, cdom, dept, mand, dsca)
  values ('SRC', 'ld', 'ord', '001', 'code', 1, 'N', 'zzcode', null, 'N', 'Order code');
insert into zqddi220 (appl, cpac, cdom, type, digb) values ('SRC', 'zz', 'code', 'L', 9);

insert into zqmap120 (mprf, vers, rele, cust, tcpac, tcmod, tflno, prtx, stat, lusr, vari, stbl, isms)
  values (1, 'B61U', 'a7', 'demo', 'td', 'sls', '400', 'migrate ldord001' || char(13, 10) || 'if a.code > 0' || char(13, 10) || '  then', 'M', 'demo',
          'long total', 'ldord001', 0);
insert into zqmap130 (mprf, vers, rele, cust, tcpac, tcmod, tflno, scpac, scmod, sflno, icod, qury, txtn)
  values (1, 'B61U', 'a7', 'demo', 'td', 'sls', '400', 'ld', 'ord', '001', 'S',
          'select a.*' || char(13, 10) || 'from ldord001 a', null),
         (1, 'B61U', 'a7', 'demo', 'td', 'sls', '400', 'ld', 'ord', '001', 'D',
          'total =  total + 1' || char(13, 10) || 'dump 1', '');
insert into zqmap140 (mprf, vers, rele, cust, tcpac, tcmod, tflno, dnum, fdnm, mrul, type, stat)
  values (1, 'B61U', 'a7', 'demo', 'td', 'sls', '400', 1, 'orno', 'a.code', 0, 'A'),
         (1, 'B61U', 'a7', 'demo', 'td', 'sls', '400', 1, 'amnt(1)', 'a.net', 0, 'A'),
         (1, 'B61U', 'a7', 'demo', 'td', 'sls', '400', 1, 'amnt(2)', 'a.tax', 0, 'A');
insert into zqmap160 (mprf, vers, rele, cust, tcpac, tcmod, tflno, func)
  values (1, 'B61U', 'a7', 'demo', 'td', 'sls', '400',
          'function extern long net()' || char(13, 10) || '{' || char(13, 10) || '  return(1)' || char(13, 10) || '}');
