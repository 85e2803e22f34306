-- A small catalogue to browse in the demo: names in several scripts and with
-- quotes, foreign keys within and across databases (one of two columns, one
-- to its own table), a view, a procedure, a function, and one database of a
-- few hundred tables to filter and find in.
SET NAMES utf8mb4;

CREATE DATABASE bookshop CHARACTER SET utf8mb4;
CREATE TABLE bookshop.authors (
    id INT PRIMARY KEY,
    name VARCHAR(80) NOT NULL,
    born DATE,
    -- who taught whom: a key to the table itself
    mentor_id INT COMMENT 'another author of the shop',
    CONSTRAINT author_mentor FOREIGN KEY (mentor_id) REFERENCES bookshop.authors (id) ON DELETE SET NULL
) COMMENT 'people who wrote the books';
CREATE TABLE bookshop.books (
    isbn CHAR(13) PRIMARY KEY,
    title VARCHAR(200) NOT NULL,
    author_id INT,
    published YEAR,
    KEY by_author (author_id),
    CONSTRAINT book_author FOREIGN KEY (author_id) REFERENCES bookshop.authors (id)
);
CREATE TABLE bookshop.members (
    id INT PRIMARY KEY AUTO_INCREMENT,
    name VARCHAR(80) NOT NULL,
    joined DATE NOT NULL DEFAULT '2024-01-01'
);
CREATE TABLE bookshop.loans (
    isbn CHAR(13) NOT NULL,
    member_id INT NOT NULL,
    lent_on DATE,
    returned_on DATE,
    PRIMARY KEY (isbn, member_id),
    CONSTRAINT loan_book FOREIGN KEY (isbn) REFERENCES bookshop.books (isbn),
    CONSTRAINT loan_member FOREIGN KEY (member_id) REFERENCES bookshop.members (id) ON DELETE CASCADE
);
-- A key of two columns: a reminder is for one loan.
CREATE TABLE bookshop.reminders (
    id INT PRIMARY KEY AUTO_INCREMENT,
    isbn CHAR(13) NOT NULL,
    member_id INT NOT NULL,
    sent_at DATETIME NOT NULL,
    CONSTRAINT reminder_loan FOREIGN KEY (isbn, member_id) REFERENCES bookshop.loans (isbn, member_id)
);
CREATE VIEW bookshop.books_by_author AS
    SELECT a.name AS author, b.title, b.published
    FROM bookshop.books b JOIN bookshop.authors a ON a.id = b.author_id;

DELIMITER //
CREATE PROCEDURE bookshop.lend_book(IN book CHAR(13), IN member INT)
    COMMENT 'records a loan from today'
BEGIN
    INSERT INTO bookshop.loans (isbn, member_id, lent_on) VALUES (book, member, CURRENT_DATE);
END //
CREATE FUNCTION bookshop.books_of(author INT) RETURNS INT
    READS SQL DATA
    COMMENT 'how many books of an author the shop has'
BEGIN
    RETURN (SELECT COUNT(*) FROM bookshop.books WHERE author_id = author);
END //
DELIMITER ;
INSERT INTO bookshop.authors VALUES (1, 'Ursula K. Le Guin', '1929-10-21', NULL), (2, 'Italo Calvino', '1923-10-15', NULL);
INSERT INTO bookshop.books VALUES ('9780441478125', 'The Left Hand of Darkness', 1, 1969),
                                  ('9780156439619', 'Invisible Cities', 2, 1972);

CREATE DATABASE `weather station` CHARACTER SET utf8mb4;
CREATE TABLE `weather station`.readings (
    station CHAR(4) NOT NULL,
    taken_at DATETIME NOT NULL,
    `temperature (°C)` DECIMAL(4,1),
    `wind-speed` SMALLINT,
    PRIMARY KEY (station, taken_at)
);
CREATE TABLE `weather station`.stations (
    code CHAR(4) PRIMARY KEY,
    `place name` VARCHAR(60),
    KEY by_place (`place name`)
);
ALTER TABLE `weather station`.readings
    ADD CONSTRAINT reading_station FOREIGN KEY (station) REFERENCES `weather station`.stations (code);

CREATE DATABASE `münchen_2024` CHARACTER SET utf8mb4;
CREATE TABLE `münchen_2024`.`größen` (`maß` INT, `straße` VARCHAR(40));
CREATE TABLE `münchen_2024`.`it's ``quoted``` (note TEXT);

CREATE DATABASE scratch CHARACTER SET utf8mb4;

-- Across databases: a branch of the shop reads the weather of its station.
CREATE TABLE bookshop.branches (
    id INT PRIMARY KEY,
    city VARCHAR(60) NOT NULL,
    station CHAR(4),
    CONSTRAINT branch_station FOREIGN KEY (station) REFERENCES `weather station`.stations (code)
);

-- A few hundred tables in one database: a year of daily archives and their
-- indexes, to filter and to find in.
CREATE DATABASE archive CHARACTER SET utf8mb4;
DELIMITER //
CREATE PROCEDURE archive.make_days()
BEGIN
    DECLARE day DATE DEFAULT '2024-01-01';
    WHILE day < '2024-11-01' DO
        SET @statement = CONCAT('CREATE TABLE archive.`sales_', DATE_FORMAT(day, '%Y_%m_%d'),
                                '` (id INT PRIMARY KEY, isbn CHAR(13) NOT NULL, sold_at DATETIME, KEY by_isbn (isbn))');
        PREPARE make_one FROM @statement;
        EXECUTE make_one;
        DEALLOCATE PREPARE make_one;
        SET day = day + INTERVAL 1 DAY;
    END WHILE;
END //
DELIMITER ;
CALL archive.make_days();
DROP PROCEDURE archive.make_days;
