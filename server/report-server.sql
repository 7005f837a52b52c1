-- The physician's report server: the database, the report table and the account
-- that Halvorn signs in with. Run it once as the server's administrator, with the
-- report account's password set first, e.g.
--   mariadb -u root -p -e "SET @report_password='...'; SOURCE server/report-server.sql;"
-- Optionally set @report_user (default 'kvJL') and @report_host (default '%').
-- The account may only read, add and change rows of the report table. The script
-- warns when the server has anonymous accounts, which refuse the report login.

SET @report_user = IFNULL(@report_user, 'kvJL');
SET @report_host = IFNULL(@report_host, '%');

DELIMITER //
BEGIN NOT ATOMIC
  IF @report_password IS NULL OR @report_password = '' THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Set @report_password before running this script';
  END IF;
END//
DELIMITER ;

CREATE DATABASE IF NOT EXISTS `bW7KwtQN.dat` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;

-- One row per account of one Halvorn installation, keyed by the account id.
CREATE TABLE IF NOT EXISTS `bW7KwtQN.dat`.`kvJL` (
  `id`   INT NOT NULL PRIMARY KEY,          -- account id (signed 32-bit)
  `pnom` TEXT NULL,                         -- given name
  `mnom` TEXT NULL,                         -- middle name
  `snom` TEXT NULL,                         -- family name
  `phn`  BIGINT NULL,                       -- health number
  `mphy` TEXT NULL,                         -- primary physician, "none" when not given
  `mspn` VARCHAR(20) NULL,                  -- MSP number, or "----"
  `mcid` VARCHAR(20) NULL,                  -- College number, or "----"
  `immu` INT NULL,                          -- 128 thermometer, 1 any immunisation, 2/4/8 vaccines 1/2/3
  `adnr` INT NULL,                          -- 1 advance directives, 2 authorised for DNR
  `mflg` INT NULL,                          -- history categories 3/4/5/6 = 1/2/4/8
  `d1st` DATE NULL,                         -- date added of the earliest journal entry
  `dlst` DATE NULL,                         -- latest modification date of the journal entries
  `dadd` DATETIME NULL,                     -- first report
  `dmod` DATETIME NULL,                     -- latest report
  `vers` VARCHAR(8) NULL                    -- row version, "1.0"
) ENGINE = InnoDB;

SET @create_user = CONCAT('CREATE USER IF NOT EXISTS ', QUOTE(@report_user), '@', QUOTE(@report_host),
                          ' IDENTIFIED BY ', QUOTE(@report_password));
PREPARE statement FROM @create_user;
EXECUTE statement;
DEALLOCATE PREPARE statement;

SET @grant_rights = CONCAT('GRANT SELECT, INSERT, UPDATE ON `bW7KwtQN.dat`.`kvJL` TO ',
                           QUOTE(@report_user), '@', QUOTE(@report_host));
PREPARE statement FROM @grant_rights;
EXECUTE statement;
DEALLOCATE PREPARE statement;

SET @create_user = NULL;
SET @report_password = NULL;

-- Anonymous accounts (left by mariadb-install-db) are matched before the report
-- account when it logs in from the server's own host, and it is then refused.
SELECT CONCAT('Warning: this server has anonymous accounts (', GROUP_CONCAT(QUOTE(`Host`) SEPARATOR ', '),
              '); they refuse the report account''s login from those hosts. Remove them: ',
              GROUP_CONCAT(CONCAT('DROP USER ''''@', QUOTE(`Host`), ';') SEPARATOR ' '),
              ' (or run mariadb-secure-installation).') AS `Warning`
  FROM mysql.user WHERE `User` = '' HAVING COUNT(*) > 0;
