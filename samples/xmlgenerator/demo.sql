-- What XML generation needs beyond the mapping-object sample (SQLite): the target table in the
-- target dictionary's table list, a source index, and a profile depth of at least 1 (a depth of
-- 0 exports nothing). Each statement leaves rows that are already there alone.
insert into zqddi140 (appl, cpac, cmod, flno)
  select 'TGT', 'td', 'sls', '400'
  where not exists (select 1 from zqddi140 where appl = 'TGT' and cpac = 'td' and cmod = 'sls' and flno = '400');
insert into zqddi200 (appl, cpac, cmod, flno, indn, acti, dupl, pt01)
  select 'SRC', 'ld', 'ord', '001', 1, 'Y', 'N', 'code'
  where not exists (select 1 from zqddi200 where appl = 'SRC' and cpac = 'ld' and cmod = 'ord' and flno = '001');
update zqmap100 set deph = 1 where mprf = 1 and (deph is null or deph < 1);
-- The pre-condition names the source table, so that its main query is written too.
update zqmap120 set prtx = prtx || char(13, 10) || 'migrate ldord001'
  where mprf = 1 and tcpac = 'td' and tcmod = 'sls' and tflno = '400' and prtx not like '%migrate%';
-- The run reads the parent VRC of the profile; the sample profile has none.
update zqmap100 set verf = coalesce(verf, ''), relf = coalesce(relf, ''), cusf = coalesce(cusf, '') where mprf = 1;
-- Every field of a dump needs a depth and a domain length (numbers take their digits).
update zqddi150 set dept = 0 where dept is null;
update zqddi220 set leng = coalesce(digb, 0) + coalesce(diga, 0) where leng is null;
