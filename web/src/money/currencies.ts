export interface Currency {
  /** ISO 4217 code. */
  code: string;
  /** English name, the fallback of the text `currency.<code>`. */
  name: string;
  /** May be empty. */
  symbol: string;
  /** Units of the currency per pound. */
  rate: number;
}

/** Approximate units of each currency per pound, in the order the settings list shows them. */
export const CURRENCIES: readonly Currency[] = [
  { code: 'ALL', name: 'Albanian Lek', symbol: 'Lek', rate: 112.52494 },
  { code: 'ARS', name: 'Argentine Peso', symbol: '$', rate: 1747.871094 },
  { code: 'AUD', name: 'Australian Dollar', symbol: '$', rate: 2.082235 },
  { code: 'BYN', name: 'Belarus Ruble', symbol: 'Blr', rate: 45352.144531 },
  { code: 'BAM', name: 'Bosnian Convertible Marka', symbol: 'KM', rate: 2.26352 },
  { code: 'BRL', name: 'Brazilian Real', symbol: 'R$', rate: 7.354554 },
  { code: 'CAD', name: 'Canadian Dollar', symbol: '$', rate: 1.86684 },
  { code: 'CLP', name: 'Chilean Peso', symbol: '$', rate: 1301.78479 },
  { code: 'CNY', name: 'Chinese Yuan Renminbi', symbol: '￥', rate: 9.706815 },
  { code: 'COP', name: 'Colombian Peso', symbol: '$', rate: 5429.22168 },
  { code: 'CRC', name: 'Costa Rican Colon', symbol: '₡', rate: 683.247742 },
  { code: 'HRK', name: 'Croatian Kuna', symbol: 'kn', rate: 8.718435 },
  { code: 'CZK', name: 'Czech Koruna', symbol: '', rate: 28.30134 },
  { code: 'DKK', name: 'Danish Krone', symbol: 'kr.', rate: 8.638428 },
  { code: 'EGP', name: 'Egyptian Pound', symbol: '£', rate: 65.498505 },
  { code: 'AED', name: 'Emirati Dirham', symbol: '', rate: 4.965371 },
  { code: 'EUR', name: 'Euro', symbol: '€', rate: 1.15713 },
  { code: 'HKD', name: 'Hong Kong Dollar', symbol: '$', rate: 10.541697 },
  { code: 'HUF', name: 'Hungarian Forint', symbol: '', rate: 455.679016 },
  { code: 'ISK', name: 'Icelandic Krona', symbol: 'Kr.', rate: 165.908417 },
  { code: 'INR', name: 'Indian Rupees', symbol: '', rate: 117.578033 },
  { code: 'IDR', name: 'Indonesian Rupiah', symbol: 'Rp', rate: 21959.107422 },
  { code: 'JPY', name: 'Japanese Yen', symbol: '￥', rate: 199.676971 },
  { code: 'KZT', name: 'Kazakhstani Tenge', symbol: '', rate: 727.204224 },
  { code: 'KWD', name: 'Kuwaiti Dinar', symbol: 'KD', rate: 0.412864 },
  { code: 'MKD', name: 'Macedonian Denar', symbol: 'Den', rate: 71.153236 },
  { code: 'MYR', name: 'Malaysian Ringgit', symbol: 'RM', rate: 5.704647 },
  { code: 'MXN', name: 'Mexican Peso', symbol: '$', rate: 25.43634 },
  { code: 'ILS', name: 'New Israeli Shekel', symbol: '₪', rate: 4.564737 },
  { code: 'TWD', name: 'New Taiwan Dollar', symbol: 'NT$', rate: 40.661549 },
  { code: 'NZD', name: 'New Zealand Dollar', symbol: '$', rate: 2.280707 },
  { code: 'NOK', name: 'Norwegian Krone', symbol: '', rate: 13.814155 },
  { code: 'PEN', name: 'Peruvian Nuevo Sol', symbol: 'S/.', rate: 4.777732 },
  { code: 'PHP', name: 'Philippine Peso', symbol: '₱', rate: 77.177612 },
  { code: 'PLN', name: 'Polish Zloty', symbol: '', rate: 4.908991 },
  { code: 'QAR', name: 'Qatari Riyal', symbol: 'QR', rate: 4.917435 },
  { code: 'RON', name: 'Romanian Leu', symbol: '', rate: 5.851884 },
  { code: 'RUB', name: 'Russian Ruble', symbol: 'руб', rate: 108.587128 },
  { code: 'SAR', name: 'Saudi Arabian Riyal', symbol: 'SR', rate: 5.065857 },
  { code: 'RSD', name: 'Serbian Dinar', symbol: 'din', rate: 135.516296 },
  { code: 'SGD', name: 'Singapore Dollar', symbol: 'S$', rate: 1.733515 },
  { code: 'ZAR', name: 'South African Rand', symbol: 'R', rate: 23.789446 },
  { code: 'KRW', name: 'South Korean Won', symbol: '₩', rate: 1875.924683 },
  { code: 'SEK', name: 'Swedish Krona', symbol: 'kr', rate: 12.908945 },
  { code: 'CHF', name: 'Swiss Franc', symbol: '', rate: 1.088417 },
  { code: 'THB', name: 'Thai Baht', symbol: '฿', rate: 43.901943 },
  { code: 'TRY', name: 'Turkish Lira', symbol: 'TL', rate: 55.217361 },
  { code: 'USD', name: 'U.S. Dollar', symbol: '$', rate: 1.350825 },
  { code: 'GBP', name: 'UK Pound Sterling', symbol: '£', rate: 1 },
  { code: 'UAH', name: 'Ukrainian Hrivna', symbol: 'hrn', rate: 55.864799 },
  { code: 'UYU', name: 'Uruguayan Peso', symbol: '$', rate: 54.129021 },
  { code: 'VND', name: 'Vietnamese Dong', symbol: '₫', rate: 35471.207031 },
];

export const RATES: Readonly<Record<string, number>> = Object.fromEntries(
  CURRENCIES.map((currency) => [currency.code, currency.rate]),
);

/** Symbol, " - " and name, or the name alone when the currency has no symbol. */
export function currencyLabel(currency: Currency): string {
  return currency.symbol ? `${currency.symbol} - ${currency.name}` : currency.name;
}
