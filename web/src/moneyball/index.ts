export { GRADE_ORDER, gradeSortValue, moneyballGrades } from './grades';
