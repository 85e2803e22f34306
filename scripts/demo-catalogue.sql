-- A small catalogue to browse in the demo.
SET NAMES utf8mb4;

CREATE DATABASE bookshop CHARACTER SET utf8mb4;
CREATE TABLE bookshop.authors (
    id INT PRIMARY KEY,
    name VARCHAR(80) NOT NULL,
    born DATE
);
CREATE TABLE bookshop.books (
    isbn CHAR(13) PRIMARY KEY,
    title VARCHAR(200) NOT NULL,
    author_id INT,
    published YEAR,
    KEY by_author (author_id)
);
CREATE TABLE bookshop.loans (
    isbn CHAR(13) NOT NULL,
    member_id INT NOT NULL,
    lent_on DATE,
    returned_on DATE,
    PRIMARY KEY (isbn, member_id)
);
INSERT INTO bookshop.authors VALUES (1, 'Ursula K. Le Guin', '1929-10-21'), (2, 'Italo Calvino', '1923-10-15');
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

CREATE DATABASE `münchen_2024` CHARACTER SET utf8mb4;
CREATE TABLE `münchen_2024`.`größen` (`maß` INT, `straße` VARCHAR(40));
CREATE TABLE `münchen_2024`.`it's ``quoted``` (note TEXT);

CREATE DATABASE scratch CHARACTER SET utf8mb4;
