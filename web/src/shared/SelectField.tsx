import { Select } from 'radix-ui';
import type { CSSProperties } from 'react';

export interface SelectOption {
  value: string;
  label: string;
  disabled?: boolean;
}

export interface SelectGroup {
  group: string;
  options: readonly SelectOption[];
}

export type SelectItem = SelectOption | SelectGroup;

// The select primitive cannot hold an empty value, so the empty text travels under this stand-in.
const NONE = '__none__';

const toInner = (value: string) => (value === '' ? NONE : value);
const fromInner = (value: string) => (value === NONE ? '' : value);

function isGroup(item: SelectItem): item is SelectGroup {
  return 'group' in item;
}

function findOption(items: readonly SelectItem[], value: string): SelectOption | undefined {
  for (const item of items) {
    if (isGroup(item)) {
      const found = item.options.find((option) => option.value === value);
      if (found) return found;
    } else if (item.value === value) return item;
  }
  return undefined;
}

function Option({ option }: { option: SelectOption }) {
  return (
    <Select.Item
      className="select-item"
      value={toInner(option.value)}
      {...(option.disabled ? { disabled: true } : {})}
    >
      <Select.ItemText>{option.label}</Select.ItemText>
      <Select.ItemIndicator className="select-tick">✓</Select.ItemIndicator>
    </Select.Item>
  );
}

export function SelectField({
  value,
  onChange,
  options,
  placeholder,
  label,
  className,
  style,
  disabled = false,
}: {
  value: string;
  onChange: (value: string) => void;
  options: readonly SelectItem[];
  placeholder?: string;
  label?: string;
  className?: string;
  style?: CSSProperties;
  disabled?: boolean;
}) {
  const current = findOption(options, value);
  return (
    <Select.Root
      value={toInner(value)}
      onValueChange={(inner) => onChange(fromInner(inner))}
      disabled={disabled}
    >
      <Select.Trigger
        className={className ? `select-trigger ${className}` : 'select-trigger'}
        {...(style ? { style } : {})}
        {...(label ? { 'aria-label': label } : {})}
      >
        <span className="select-value">{current?.label ?? placeholder ?? ''}</span>
        <Select.Icon className="select-chevron">▾</Select.Icon>
      </Select.Trigger>
      <Select.Portal>
        <Select.Content className="select-content" position="popper" side="bottom" sideOffset={4}>
          <Select.ScrollUpButton className="select-scroll">▲</Select.ScrollUpButton>
          <Select.Viewport>
            {options.map((item) =>
              isGroup(item) ? (
                <Select.Group key={`group:${item.group}`}>
                  <Select.Label className="select-group">{item.group}</Select.Label>
                  {item.options.map((option) => (
                    <Option key={option.value} option={option} />
                  ))}
                </Select.Group>
              ) : (
                <Option key={item.value} option={item} />
              ),
            )}
          </Select.Viewport>
          <Select.ScrollDownButton className="select-scroll">▼</Select.ScrollDownButton>
        </Select.Content>
      </Select.Portal>
    </Select.Root>
  );
}
