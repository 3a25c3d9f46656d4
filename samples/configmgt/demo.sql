-- A migration profile under revision control with one mapping object, for the demo (SQLite).
-- Profile 31 keeps its checked-out copies under the development VRC B61D/a7/scm1; the user "scm"
-- works in it.
insert into zqmap100 (mprf, sapp, tapp, vers, rele, cust, dsca, scme, deph)
  values (31, 'SRC', 'TGT', 'B61U', 'a7', 'scm1', 'Revision-controlled profile', 'Y', 1);
insert into zqmap101 (mprf, levl, vers, rele, cust, pprf) values (31, 1, 'B61U', 'a7', 'scm1', 31);
insert into zqmap105 (mprf, vers, rele, cust, dver, drel, dcus) values (31, 'B61U', 'a7', 'scm1', 'B61D', 'a7', 'scm1');
insert into zqusr100 (usrn, name, defa) values (X'73636D', 'Revision keeper', X'0000001F');

insert into zqmap120 (mprf, vers, rele, cust, tcpac, tcmod, tflno, prtx, stat, lusr, ldat, vari, stbl, comt, isms, logn)
  values (31, 'B61U', 'a7', 'scm1', 'tc', 'ibd', '001', 'migrate tcibd001' || char(13, 10) || 'dump 1', 'M', 'scm',
          '2024-12-01 09:00:00', 'long i', 'ldite001', 'Items', 0, '');
insert into zqmap130 (mprf, vers, rele, cust, tcpac, tcmod, tflno, scpac, scmod, sflno, icod, qury, txtn)
  values (31, 'B61U', 'a7', 'scm1', 'tc', 'ibd', '001', 'ld', 'ite', '001', 'S', 'select a.*' || char(13, 10) || 'from ldite001 a', '');
insert into zqmap140 (mprf, vers, rele, cust, tcpac, tcmod, tflno, dnum, fdnm, mrul, type, stat, txtn)
  values (31, 'B61U', 'a7', 'scm1', 'tc', 'ibd', '001', 1, 'item', 'a.code', 0, 'A', ''),
         (31, 'B61U', 'a7', 'scm1', 'tc', 'ibd', '001', 1, 'dsca', 'a.text', 0, 'A', ''),
         (31, 'B61U', 'a7', 'scm1', 'tc', 'ibd', '001', 1, 'kitm', '"001"', 0, 'A', '');
insert into zqmap160 (mprf, vers, rele, cust, tcpac, tcmod, tflno, func)
  values (31, 'B61U', 'a7', 'scm1', 'tc', 'ibd', '001', 'function extern long calc()' || char(13, 10) || '{' || char(13, 10) || '  return(1)' || char(13, 10) || '}');
