export * from './columnSizing';
export * from './fitWidths';
export * from './keyboardNav';
export * from './virtualWindow';
export * from './tableLayout';
export * from './useColumnWidths';
export * from './useColumnReorder';
export { BandLegend } from './BandLegend';
export { ColumnPicker, ColumnPickerPopover, pickerPlacement } from './ColumnPicker';
export type {
  ColumnPickerItem,
  ColumnPickerPopoverProps,
  ColumnPickerProps,
  ColumnPickerSection,
  PickerPlacement,
  WithheldColumn,
} from './ColumnPicker';
export { ConfirmDialog } from '../shared/ConfirmDialog';
export type { ConfirmDialogProps } from '../shared/ConfirmDialog';
export { TableFooter } from './TableFooter';
export type { TableFooterProps } from './TableFooter';
export * from './lensContract';
export { buildRowRecord, sealedRecordsFor } from './cellRecords';
export type { RecordOptions } from './cellRecords';
export * from './columnLens';
export { ValueCell, cellAccessibleName, cellText, cellTooltip, reasonText } from './ValueCell';
